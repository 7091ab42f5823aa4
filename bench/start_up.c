/* scripts/bench times this program from the outside. */
int main(void) { return 0; }
