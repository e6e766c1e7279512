! Runs the case table through gfortran's formatted I/O; the C++ driver
! prints the same lines through fortran_io, and the two outputs are diffed.
! Case line:  KIND|N|FORMAT|DATA   (see make_cases.py)
program fortran_oracle
  implicit none
  character(len=2000) :: line, rest, fmt, data
  character(len=2) :: kind
  character(len=300) :: recs(10)
  real(8) :: d(60)
  real(4) :: s(60)
  integer(8) :: iv(60)
  integer :: i4(60)
  character(len=60) :: a(60)
  logical :: l(60)
  integer :: n, p, ios, k, m, u
  character(len=500) :: path

  call get_command_argument(1, path)
  open(newunit=u, file=trim(path), status='old', action='read')
  do
    read(u, '(a)', iostat=ios) line
    if (ios /= 0) exit
    if (len_trim(line) == 0 .or. line(1:1) == '!') cycle
    write(*, '(a)') 'case: ' // trim(line)
    kind = line(1:2)
    rest = line(4:)
    p = index(rest, '|')
    read(rest(1:p-1), *) n
    rest = rest(p+1:)
    p = index(rest, '|')
    fmt = rest(1:p-1)
    data = rest(p+1:)
    d = -999d0; s = -999.0; iv = -999; i4 = -999; a = 'unset'; l = .false.
    select case (kind)
    case ('WD')
      read(data, *) d(1:n)
      write(*, fmt) d(1:n)
    case ('WS')
      read(data, *) s(1:n)
      write(*, fmt) s(1:n)
    case ('WI')
      read(data, *) iv(1:n)
      write(*, fmt) iv(1:n)
    case ('WA')
      read(data, *) a(1:n)
      write(*, fmt) (trim(a(k)), k = 1, n)
    case ('WL')
      read(data, *) l(1:n)
      write(*, fmt) l(1:n)
    case ('WM')
      read(data, *) a(1), iv(1), d(1:n)
      write(*, fmt) trim(a(1)), iv(1), d(1:n)
    case ('OD')
      read(data, *) d(1:n)
      write(*, *) d(1:n)
    case ('OS')
      read(data, *) s(1:n)
      write(*, *) s(1:n)
    case ('OI')
      read(data, *) i4(1:n)
      write(*, *) i4(1:n)
    case ('OA')
      read(data, *) a(1:n)
      write(*, *) (trim(a(k)), k = 1, n)
    case ('OL')
      read(data, *) l(1:n)
      write(*, *) l(1:n)
    case ('OM')
      read(data, *) a(1), i4(1), d(1:n)
      write(*, *) trim(a(1)), i4(1), d(1:n), trim(a(1))
    case ('RD', 'RS', 'RI', 'RA', 'RM')
      m = 0
      do
        m = m + 1
        p = index(data, '~')
        if (p == 0) then
          recs(m) = data(1:300)
          exit
        end if
        recs(m) = data(1:p-1)
        data = data(p+1:)
      end do
      ! One record is read from a scalar internal file: gfortran reads an
      ! array of records more leniently ("12-" in F8.3 passes there).
      if (m == 1) then
        select case (kind)
        case ('RD')
          read(recs(1), fmt, iostat=ios) d(1:n)
        case ('RS')
          read(recs(1), fmt, iostat=ios) s(1:n)
        case ('RI')
          read(recs(1), fmt, iostat=ios) iv(1:n)
        case ('RA')
          read(recs(1), fmt, iostat=ios) a(1:n)
        case ('RM')
          read(recs(1), fmt, iostat=ios) iv(1), d(1), a(1), iv(2)
        end select
      else
        select case (kind)
        case ('RD')
          read(recs(1:m), fmt, iostat=ios) d(1:n)
        case ('RS')
          read(recs(1:m), fmt, iostat=ios) s(1:n)
        case ('RI')
          read(recs(1:m), fmt, iostat=ios) iv(1:n)
        case ('RA')
          read(recs(1:m), fmt, iostat=ios) a(1:n)
        case ('RM')
          read(recs(1:m), fmt, iostat=ios) iv(1), d(1), a(1), iv(2)
        end select
      end if
      call report(kind(2:2))
    case ('LD')
      read(data, *, iostat=ios) d(1:n)
      call report('D')
    case ('LS')
      read(data, *, iostat=ios) s(1:n)
      call report('S')
    case ('LI')
      read(data, *, iostat=ios) i4(1:n)
      call report('J')
    case ('LA')
      read(data, *, iostat=ios) a(1:n)
      call report('A')
    case ('LL')
      read(data, *, iostat=ios) l(1:n)
      call report('L')
    case ('LM')
      read(data, *, iostat=ios) i4(1), d(1), a(1), l(1)
      call report('N')
    end select
  end do

contains

  subroutine report(t)
    character(len=1), intent(in) :: t
    integer :: j
    if (ios > 0) then
      write(*, '(a)') 'ERR'
      return
    else if (ios < 0) then
      write(*, '(a)') 'EOF'
      return
    end if
    select case (t)
    case ('D')
      do j = 1, n
        write(*, '(z16.16)') transfer(d(j), 0_8)
      end do
    case ('S')
      do j = 1, n
        write(*, '(z8.8)') transfer(s(j), 0)
      end do
    case ('I')
      do j = 1, n
        write(*, '(i0)') iv(j)
      end do
    case ('J')
      do j = 1, n
        write(*, '(i0)') i4(j)
      end do
    case ('A')
      do j = 1, n
        write(*, '(a)') '[' // trim(a(j)) // ']'
      end do
    case ('L')
      do j = 1, n
        write(*, '(l1)') l(j)
      end do
    case ('M')
      write(*, '(i0)') iv(1)
      write(*, '(z16.16)') transfer(d(1), 0_8)
      write(*, '(a)') '[' // trim(a(1)) // ']'
      write(*, '(i0)') iv(2)
    case ('N')
      write(*, '(i0)') i4(1)
      write(*, '(z16.16)') transfer(d(1), 0_8)
      write(*, '(a)') '[' // trim(a(1)) // ']'
      write(*, '(l1)') l(1)
    end select
  end subroutine report

end program fortran_oracle
