// The module entry of QV_DispatchModule.dll, which has nothing to do at load: the module starts at InitHttpServer.
// It is here because without an entry of our own the linker takes the one of the Crypto++ library, whose
// DllMain runs that library's power-up self-test, hashing this whole DLL file, in every process that loads it.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
