// Placeholders of the linker, the comparison and the rewiring that are not
// built yet.  None is left.
