/*
 * Declares the C entry points of the library, callable from C and C++ alike. HOSTPROBE_CALL fixes
 * one calling convention for every function on each platform, and HOSTPROBE_EXPORT marks them for
 * export only while the library itself is built outside Windows. Most exports return an int32_t
 * status. The install queries come in pairs: one returns a pointer into library-held text, and the
 * other copies into a caller's buffer and returns the length.
 */
#pragma once
/* The exported interface of the library. Strings are zero-terminated in the system code page; success
   is -1 and failure 0 unless noted; the window, where taken, owns every dialog. */
#include <stdint.h>

#ifdef _WIN32
/* With __stdcall the callee removes its arguments from the stack, so every caller must declare the
   same convention or the stack is left unbalanced after each call. */
#define HOSTPROBE_CALL __stdcall
#else
#define HOSTPROBE_CALL
#endif

#if defined(HOSTPROBE_BUILDING) && !defined(_WIN32)
/* Exports.cpp defines HOSTPROBE_BUILDING before including this header, so only the library's own
   build gets default visibility; the functions stay exported even when hidden visibility is the
   default. */
#define HOSTPROBE_EXPORT __attribute__((visibility("default")))
#else
#define HOSTPROBE_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* An opaque handle the library passes on to its platform layer. The exports without a window
   parameter hand it a null window. */
typedef void* HostprobeWindow;

HOSTPROBE_EXPORT int32_t HOSTPROBE_CALL ZU_Env_Setting(HostprobeWindow, const char* baseFolder,
                                                       const char* conditions, const char* prerequisites,
                                                       const char* productNames);
/* The prerequisites are accepted but not used; only the conditions are checked. */
HOSTPROBE_EXPORT int32_t HOSTPROBE_CALL ZU_Env_PreSetting(HostprobeWindow, const char* baseFolder,
                                                          const char* conditions, const char* prerequisites,
                                                          const char* productNames);
/* The flag is ignored. */
HOSTPROBE_EXPORT int32_t HOSTPROBE_CALL ZU_Env_Excel_Check(HostprobeWindow, const char* programFolder,
                                                           int32_t flag);
HOSTPROBE_EXPORT int32_t HOSTPROBE_CALL JQ_Env_Setting_EM(HostprobeWindow, const char* baseFolder);
HOSTPROBE_EXPORT int32_t HOSTPROBE_CALL JQ_Env_Setting_AI(HostprobeWindow, const char* baseFolder,
                                                          const char* conditions, const char* prerequisites,
                                                          const char* productNames);
HOSTPROBE_EXPORT int32_t HOSTPROBE_CALL JQ_Env_Setting_AU(HostprobeWindow, const char* baseFolder,
                                                          const char* conditions, const char* prerequisites);
HOSTPROBE_EXPORT int32_t HOSTPROBE_CALL KV_Env_Setting(HostprobeWindow, const char* baseFolder,
                                                       const char* conditions, const char* prerequisites,
                                                       const char* productNames, int32_t variant);
HOSTPROBE_EXPORT int32_t HOSTPROBE_CALL KV_Env_Setting_2(HostprobeWindow, const char* baseFolder,
                                                         const char* conditions, const char* prerequisites,
                                                         const char* productNames, int32_t variant);
HOSTPROBE_EXPORT int32_t HOSTPROBE_CALL YT_Env_Check(HostprobeWindow, const char* conditions,
                                                     const char* prerequisites, const char* productNames,
                                                     int32_t silent);
/* Returns an Excel code rather than the usual success or failure value, and 0 when the probe
   fails. */
HOSTPROBE_EXPORT int32_t HOSTPROBE_CALL YT_Excel_TypeEx(void);
HOSTPROBE_EXPORT int32_t HOSTPROBE_CALL Qtr_Precondition(HostprobeWindow, const char* conditions,
                                                         const char* productNames);
HOSTPROBE_EXPORT int32_t HOSTPROBE_CALL Qtr_Installs(HostprobeWindow, const char* baseFolder,
                                                     const char* prerequisites, const char* productNames);
HOSTPROBE_EXPORT int32_t HOSTPROBE_CALL Qtr_Excel_Check(HostprobeWindow, const char* programFolder,
                                                        int32_t flag);
HOSTPROBE_EXPORT int32_t HOSTPROBE_CALL OB_Precondition(HostprobeWindow, const char* conditions,
                                                        const char* productNames);
/* The missing codes; the text stays valid until the next call of this export. */
HOSTPROBE_EXPORT const char* HOSTPROBE_CALL OB_Install_Check(const char* prerequisites);
/* Copies the missing codes (with their terminating zero) into buffer when it is given and the text is
   not empty; returns the length of the text. */
HOSTPROBE_EXPORT int32_t HOSTPROBE_CALL OB_Install_Check2(const char* prerequisites, char* buffer);
/* Same contract as OB_Install_Check, but it lists installer files instead of missing codes. The
   two share one lock. */
HOSTPROBE_EXPORT const char* HOSTPROBE_CALL OB_Install_Files(const char* prerequisites);
/* Same buffer contract as OB_Install_Check2. */
HOSTPROBE_EXPORT int32_t HOSTPROBE_CALL OB_Install_Files2(const char* prerequisites, char* buffer);
HOSTPROBE_EXPORT int32_t HOSTPROBE_CALL OB_Install(const char* baseFolder, const char* prerequisites);
/* Always reports success without reading either argument. */
HOSTPROBE_EXPORT int32_t HOSTPROBE_CALL OB_PIA2010_Check(void*, void*);
/* Returns nothing, so a failure inside cannot be seen by the caller. */
HOSTPROBE_EXPORT void HOSTPROBE_CALL IS_UnInstallInfoClean(void);
/* OpenGL major version (GetOpenGL_MiVer gives the minor); 0 when it cannot be determined or the
   probe fails. */
HOSTPROBE_EXPORT int32_t HOSTPROBE_CALL GetOpenGL_MjVer(void);
HOSTPROBE_EXPORT int32_t HOSTPROBE_CALL GetOpenGL_MiVer(void);
HOSTPROBE_EXPORT void HOSTPROBE_CALL Test_Precondition_Info(void);
/* Codes, names, mode and kind are passed unchanged to the probe's testMessage; the call reports no
   result. */
HOSTPROBE_EXPORT void HOSTPROBE_CALL Test_Message(HostprobeWindow, const char* baseFolder, const char* codes,
                                                  const char* productNames, int32_t mode, int32_t kind);

#ifdef __cplusplus
}
#endif
