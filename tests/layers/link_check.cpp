// Linked with every object of one folder's library and, for the rest, only
// the libraries of the folders below it: a call from that folder into one
// above it is left undefined and fails the link.
int main() { return 0; }
