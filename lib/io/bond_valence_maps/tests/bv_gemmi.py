"""A gemmi small structure of the bond-valence reference tests."""
import gemmi


def small_structure(cell, sym, sites):
    """sites: (label, element, x, y, z); the cell images are set up."""
    st = gemmi.SmallStructure()
    st.cell = gemmi.UnitCell(*cell)
    st.spacegroup_hm = sym
    for l, e, x, y, z in sites:
        s = gemmi.SmallStructure.Site()
        s.label, s.type_symbol, s.element = l, e, gemmi.Element(e)
        s.fract = gemmi.Fractional(x, y, z)
        s.occ = 1.0
        st.add_site(s)
    st.setup_cell_images()
    return st
