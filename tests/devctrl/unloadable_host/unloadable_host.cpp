// A script process that the system cannot load, as one whose library is missing: it needs a library that is
// built where the dynamic loader does not look (no run path leads to it), and the loader exits with 127.
int NeededByTheHost();

int main() { return NeededByTheHost(); }
