// Placeholder entry point until the updater window exists.
int main() { return 0; }
