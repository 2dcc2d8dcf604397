/* A library that presents itself as a COM server, for the registration routine's tests. */
int DllRegisterServer(void) { return 0; }
