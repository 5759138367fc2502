# cmake -DNM=<nm> -DMODULE=<QV_DispatchModule.dll> -P ModuleEntryTest.cmake
# Fails when the DLL's module entry is the Crypto++ library's: its power-up self-test hashes the whole DLL file in
# every process that loads the module. The linker takes that entry from the static library whenever the module
# has none of its own.
execute_process(COMMAND ${NM} --defined-only ${MODULE} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT symbols MATCHES " T DllMain\n")
  message(FATAL_ERROR "no symbol table with a DllMain in ${MODULE}")
endif()
if(symbols MATCHES "DoDllPowerUpSelfTest")
  message(FATAL_ERROR "${MODULE} runs the Crypto++ power-up self-test at every load")
endif()
