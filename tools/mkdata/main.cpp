// travo-mkdata: builds BIN/ ASC/ IMG/ CFG/ from Debian's data packages.
int main() { return 0; }
