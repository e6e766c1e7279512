/*
 * Writes the listing block for one pattern's instrumental resolution: a heading, then one of three
 * bodies chosen from Res and Uni, namely the table of half widths, the time-of-flight terms or the
 * U, V, W lines. The helpers build fixed-column text and pass it on line by line, so no result or
 * error comes back. The block is not purely output: on the Res 5 time-of-flight path, coefficients
 * that a d-spacing table replaces are set to zero in the model after they have been listed. The
 * pattern's resolution data must therefore be in place before the call, and a second call would
 * list the zeros.
 */
#include "main/data/resolution.h"
#include "main/data/resolution_steps.h"

#include <string>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/data/observed_data.h"

namespace Instrument_Resolution_Files {

namespace fio = fortran_io;
using Observed_Data::Listing;
using Run_Model::Instrument_Resolution;
using Run_Model::Resolution_Table;

namespace {

std::string F(double v, int w, int d) { return fio::write_F(v, w, d); }

// Four columns of 14 characters, 56 in all; the headings printed above these rows are spaced by
// hand to match, so a change of width here needs the same change there.
std::string four(float a, float b, float c, float d) { return F(a, 14, 5) + F(b, 14, 5) + F(c, 14, 5) + F(d, 14, 5); }

// Common to every kind of resolution function; the names are stored with trailing blanks, which
// are trimmed for the listing.
void list_heading(const Pattern_Record& p, const Instrument_Resolution& r) {
  Listing(" => Instrumental Resolution read from file: " + text::rtrim(p.Irf_Name));
  Listing(" => Title of data: " + text::rtrim(r.Title));
  Listing("");
  Listing(" => The resolution function is IRESOL:" + fio::write_I(p.Res, 4) + " for profile function #" +
          fio::write_I(p.Npr, 4));
  Listing("    Input resolution parameters:");
}

// Res 4 and 8: the table of half widths (and, for 8, the asymmetry terms).
void list_width_table(const Pattern_Record& p, const Resolution_Table& t) {
  // The energy conversion is listed just for Uni 2; the table below it is printed for any Uni,
  // with a heading that serves both 2-Theta and energy.
  if (p.Uni == 2) {
    Listing(" => The resolution function is for Energy Dispersive mode");
    Listing(" =>    Zero-inst: " + F(p.Zero_i, 10, 5));
    Listing(" |");
    Listing(" =>    StE1-inst: " + F(p.Dtt1_i, 10, 5));
    Listing("  > En(k)= Zero-inst + StE1-inst * S + StE2-inst * S^2");
    Listing(" =>    StE2-inst: " + F(p.Dtt2_i, 10, 5));
    Listing(" |");
  }
  Listing("");
  // Res 8 adds the two asymmetry columns sl and dl. In both layouts n_points sets the number of
  // rows, so the columns that are printed must hold at least that many values; with zero points
  // just the heading appears.
  if (p.Res == 8) {
    Listing("   2-Theta/Energy    Gaussian-HW   Lorentzian-HW      S_L(ins)    D_L(ins)");
    Listing("");
    for (std::size_t k = 0; k < static_cast<std::size_t>(t.n_points); ++k)
      Listing(F(t.x[k], 12, 4) + "  " + "  " + F(t.sig2[k], 12, 6) + "  " + F(t.gam[k], 12, 6) + "  " +
              F(t.sl[k], 12, 6) + "  " + F(t.dl[k], 12, 6));
  } else {
    Listing("   2-Theta/Energy    Gaussian-HW   Lorentzian-HW");
    Listing("");
    for (std::size_t k = 0; k < static_cast<std::size_t>(t.n_points); ++k)
      Listing(F(t.x[k], 12, 4) + "    " + F(t.sig2[k], 12, 6) + "   " + F(t.gam[k], 12, 6));
  }
  Listing(" ");
}

// Shared by Res 5 and 6. For Res 5 it has to run before list_d_spacing_tables, which may zero
// these six values; run afterwards, it would list zeros in place of the coefficients of the file.
void list_sig_gam(const Instrument_Resolution& r) {
  Listing("");
  Listing("        Sig2_i        Sig1_i        Sig0_i");
  Listing(F(r.Sig2_i, 14, 5) + F(r.Sig1_i, 14, 5) + F(r.Sig0_i, 14, 5));
  Listing("");
  Listing("      Gamma2_i      Gamma1_i      Gamma0_i");
  Listing(F(r.Gamma2_i, 14, 5) + F(r.Gamma1_i, 14, 5) + F(r.Gamma0_i, 14, 5));
}

// The tables of widths and decay terms against d-spacing: the coefficients
// they replace are put to zero in the model.
void list_d_spacing_tables(Instrument_Resolution& r, const Resolution_Table& t) {
  Listing("");
  const bool both = r.sig_gam_table && r.alf_bet_table;
  // The two flags are handled independently, so a file with just one table keeps the coefficients
  // of the other group. This is a change to the model itself, and it takes place even when the
  // listing unit is closed and no line is written.
  if (r.sig_gam_table) r.Sig2_i = r.Sig1_i = r.Sig0_i = r.Gamma2_i = r.Gamma1_i = r.Gamma0_i = 0.0f;
  if (r.alf_bet_table) r.Alpha0_i = r.Beta0_i = r.Alpha1_i = r.Beta1_i = 0.0f;
  if (both) {
    Listing("      Variation of sigma, gamma, alpha, beta and shift parameters with d-spacing:");
    Listing("          d-spacing           Sigma          Gamma           Alpha           Beta       Shift(us)");
  } else if (r.alf_bet_table) {
    Listing("      Variation of alpha and beta decay parameters with d-spacing:");
    Listing("          d-spacing          Alpha            Beta");
  } else {
    Listing("      Variation of Sigma and Gamma FWHM parameters with d-spacing:");
    Listing("          d-spacing          Sigma            Gamma");
  }
  // An alpha and beta table on its own has its own d-spacings, x_ab, and its own count, n_ab. As
  // soon as the widths are tabulated too, the rows run over x and n_points, and alf, bet and shift
  // are read at the same index k as sig2 and gam.
  const bool ab_only = r.alf_bet_table && !r.sig_gam_table;
  const auto& xs = ab_only ? t.x_ab : t.x;
  for (std::size_t k = 0; k < static_cast<std::size_t>(ab_only ? t.n_ab : t.n_points); ++k) {
    std::string l = F(xs[k], 19, 5);
    if (both) {
      for (float v : {t.sig2[k], t.gam[k], t.alf[k], t.bet[k], t.shift[k]}) l += "  " + F(v, 14, 6);
    } else if (r.alf_bet_table) {
      l += "  " + F(t.alf[k], 14, 6) + "  " + F(t.bet[k], 14, 6);
    } else {
      l += "  " + F(t.sig2[k], 14, 6) + "  " + F(t.gam[k], 14, 6);
    }
    Listing(l);
  }
  Listing(" ");
  // The closing text follows the same three-way choice as the heading and the zeroing above, so a
  // new combination of tables has to be added in all of these places.
  if (both) {
    Listing("  The instrumental coefficients: sig_i,gamma_i, alpha_i and beta_i have been put to zero! ");
    Listing("  The calculation of the instrumental parameters are done by interpolating the above  values for each reflection");
  } else if (r.alf_bet_table) {
    Listing("  The instrumental coefficients: Alfa0_i, Beta0_i, Alfa1_i & Beta1_i have been put to zero! ");
    Listing("  The calculation of the instrumental Alpha and Beta are done by interpolating the above  values for each reflection");
  } else {
    Listing("  The instrumental coefficients: sig_i and gamma_i have been put to zero! ");
    Listing("  The calculation of the instrumental Sigma and Gamma are done by interpolating the above  values for each reflection");
  }
}

// Time of flight, Res 5: conversion, widths and decay terms (or their tables).
void list_tof_res5(const Pattern_Record& p, Instrument_Resolution& r, const Resolution_Table& t) {
  Listing("");
  Listing("        Dtt1_i       Dtt2_i     TwoThetaBank      Zero_i");
  Listing(four(p.Dtt1_i, p.Dtt2_i, p.TwoThetaBank_i, p.Zero_i));
  // Listed before the tables are considered, while the coefficients still have their values from
  // the file.
  list_sig_gam(r);
  if (p.Npr == 13) {
    Listing("");
    Listing("      Alpha0_i       Beta0_i       Alpha1_i      Kappa_i");
  }
  // Npr 7 stops here: no decay terms or d-spacing tables are listed, and the coefficients are not
  // zeroed even if a table flag is set.
  if (p.Npr == 7) return;
  // One table is enough to take this branch, and the row of alpha and beta coefficients is then
  // not printed, even when the table covers just the widths.
  if (r.sig_gam_table || r.alf_bet_table) {
    list_d_spacing_tables(r, t);
  } else {
    Listing("");
    Listing("      Alpha0_i       Beta0_i       Alpha1_i      Beta1_i");
    Listing(four(r.Alpha0_i, r.Beta0_i, r.Alpha1_i, r.Beta1_i));
    Listing("");
  }
}

// Time of flight, Res 6: the epithermal and thermal terms.
void list_tof_res6(const Pattern_Record& p, const Instrument_Resolution& r) {
  Listing("");
  Listing("        Dtt1_i  TwoThetaBank");
  Listing(F(p.Dtt1_i, 14, 5) + F(p.TwoThetaBank_i, 14, 5));
  Listing("");
  Listing("       Dtt1t_i       Dtt2t_i      xcross_i      wcross_i");
  Listing(four(p.Dtt1t_i, p.Dtt2t_i, r.xcross_i, r.wcross_i));
  list_sig_gam(r);
  Listing("");
  Listing("      Alpha0_i       Beta0_i       Alpha1_i      Beta1_i");
  Listing(four(r.Alpha0_i, r.Beta0_i, r.Alpha1_i, r.Beta1_i));
  Listing("");
  Listing("");
  Listing("     Alpha0t_i      Beta0t_i     Alpha1t_i      Beta1t_i");
  Listing(four(r.Alpha0t_i, r.Beta0t_i, r.Alpha1t_i, r.Beta1t_i));
  Listing("");
}

// Res values other than 5 and 6 add no terms of their own, but the range line is still written for
// them. r is not const because the Res 5 branch may zero coefficients.
void list_time_of_flight(const Pattern_Record& p, Instrument_Resolution& r, const Resolution_Table& t) {
  if (p.Res == 5)
    list_tof_res5(p, r, t);
  else if (p.Res == 6)
    list_tof_res6(p, r);
  // The limits are stored on the pattern, while the flag that they were given is on the resolution
  // record.
  if (r.range_given) {
    Listing("");
    Listing("  => Time of flight limited to the range: [" + F(p.Tof_Range_Min, 12, 2) + " , " +
            F(p.Tof_Range_Max, 12, 2) + "] microseconds");
  }
}

// Constant wavelength or energy: the energy conversion, then the U, V, W table.
void list_uvw(const Pattern_Record& p, const Instrument_Resolution& r) {
  if (p.Uni == 2) {
    Listing(" => The resolution function is for Energy Dispersive mode");
    Listing(" =>    Zero-inst: " + F(p.Zero_i, 10, 5) + " |");
    Listing(" =>    StE1-inst: " + F(p.Dtt1_i, 10, 5) + "  > En = Zero-inst + StE1_inst * S + StE2_inst * S^2");
    Listing(" =>    StE2-inst: " + F(p.Dtt2_i, 10, 5) + " |");
    Listing("    The U,V,W parameters correspond to HG^2 = U * En^2 + V * En + W");
    Listing("    The X,Y,Z parameters correspond to HL = X * En + Y  (Z is not used)");
    if (p.Npr == 7) Listing("    Strains affect U and Sizes affect W in energy space");
  }
  Listing("");
  // The lines are built by uvw_lines and listed here, which lets the table be checked without an
  // open listing unit.
  for (const std::string& l : detail::uvw_lines(r, p.Res)) Listing(l);
  Listing("");
}

}  // namespace

namespace detail {

// Builds rows of 11-character fields: 55 characters for res -1 and 66 otherwise. For res -1 the
// value in X_inst appears under Eta-inst and the one in Y_inst under X-inst, so the heading and
// the order of the fields must be changed together.
std::vector<std::string> uvw_lines(const Instrument_Resolution& r, int res) {
  std::vector<std::string> out;
  if (res == -1) {
    out.emplace_back("   U-inst    V-inst     W-inst     Eta-inst    X-inst   ");
    for (std::size_t w = 0; w < 2; ++w)
      out.push_back(F(r.U_inst[w], 11, 5) + F(r.V_inst[w], 11, 5) + F(r.W_inst[w], 11, 5) + F(r.X_inst[w], 11, 5) +
                    F(r.Y_inst[w], 11, 5));
  } else {
    out.emplace_back("     U-inst     V-inst     W-inst     X-inst     Y-inst     Z-inst");
    for (std::size_t w = 0; w < 2; ++w)
      out.push_back(F(r.U_inst[w], 11, 5) + F(r.V_inst[w], 11, 5) + F(r.W_inst[w], 11, 5) + F(r.X_inst[w], 11, 5) +
                    F(r.Y_inst[w], 11, 5) + F(r.Z_inst[w], 11, 5));
  }
  return out;
}

}  // namespace detail

// p and r refer into the model, so the zeroing further down lasts after the call; t is a view of
// the table in the same record, which stays unchanged.
void Report_Instrument_Resolution(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  Instrument_Resolution& r = p.Resolution;
  const Resolution_Table& t = r.Table;
  list_heading(p, r);
  // Res 4 and 8 are tested before Uni, so a table of half widths is listed in the same way for
  // time of flight as for the other units. Swapping the tests would send such a pattern to
  // list_time_of_flight, which prints no width table.
  if (p.Res == 4 || p.Res == 8)
    list_width_table(p, t);
  else if (p.Uni == 1)
    list_time_of_flight(p, r, t);
  else
    list_uvw(p, r);
}

}  // namespace Instrument_Resolution_Files
