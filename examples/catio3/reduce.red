catio3 reduction
INPUT catio3.hkl
OUTPT reduced
CELL  5.380 5.440 7.639 90 90 90
WAVE  1.54
SPGR  P b n m
HKL_T 1
