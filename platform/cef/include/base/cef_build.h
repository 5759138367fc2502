// Build-configuration macros that CEF code tests.
#pragma once

#ifndef OS_WIN
#define OS_WIN 1
#endif
#ifndef ARCH_CPU_64_BITS
#define ARCH_CPU_64_BITS 1
#endif
#ifndef WCHAR_T_IS_UTF16
#define WCHAR_T_IS_UTF16 1
#endif
