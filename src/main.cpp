// travo: high-precision solar-system ephemerides by numerical integration.
int main() { return 0; }
