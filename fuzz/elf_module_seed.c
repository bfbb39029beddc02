/* Seeds of the module check, built small without any library: a module
   that defines the entry point, and (with -DIMPORT) one that only uses it. */
#ifdef IMPORT
extern int C_GetFunctionList(void* list);
int use(void) { return C_GetFunctionList(0); }
#else
int C_GetFunctionList(void* list) { return list != 0; }
#endif
