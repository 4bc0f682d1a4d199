// Device simulator entry point (placeholder until the plant model lands).
int main() { return 0; }
