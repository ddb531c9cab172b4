// Does nothing and exits with 0, main's implicit return value.
int main(){}
