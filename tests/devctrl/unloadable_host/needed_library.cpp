// The library that the unloadable script process needs and the dynamic loader does not find.
int NeededByTheHost() { return 0; }
