! Tilt series about a* of a 5.2 x 7.3 x 9.1 cell
camera_constant 1.0
reciprocal_bases
0.192308 0.109890 90.0 0.0 P ! zone [0 1 0]
0.192308 0.136986 90.0 90.0 P ! zone [0 0 1]
0.192308 0.175616 90.0 128.74 P ! zone [0 1 1]
0.192308 0.295189 90.0 111.86 P ! zone [0 1 2]
end_reciprocal_bases
