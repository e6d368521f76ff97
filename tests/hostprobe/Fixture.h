/*
 * Provides shared fixtures for the host probe tests: two workstation descriptions with one fact
 * per line, and Probe. Probe builds a DescribedWorkstation from a description, a ScriptedUi from a
 * script of answers, and a T_Hostprobe over both. Tests call hp, then read what ui recorded
 * (dialogs, messages, boxes, menus, pauses) and what ws recorded (programs run, pages opened).
 * kReadyMachine meets every condition code the tests ask, and kBareWindows7 ends in a newline so
 * that cases can append facts to it.
 */
#pragma once
// A described workstation, a scripted user interface and a T_Hostprobe over them.
#include "DescribedWorkstation.h"
#include "HostprobeCore.h"
#include "ScriptedUi.h"

#include <memory>
#include <string>

namespace hostprobe::test {

// Windows 10 (64-bit) with Excel 2016 (32-bit), .NET 3.5 and 4.8, OpenGL 4.5 and every prerequisite.
inline const char* const kReadyMachine = R"(
os 10.0 workstation
bits windows=64 process=32
reg HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion" "ProductName" sz "Windows 10 Pro"
reg HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion" "CurrentMajorVersionNumber" dword 10
reg HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion" "CurrentMinorVersionNumber" dword 0
reg HKCR "Excel.Application\CLSID" "" sz "{00024500-0000-0000-C000-000000000046}"
reg HKCR "CLSID\{00024500-0000-0000-C000-000000000046}\LocalServer32" "" sz '"C:\Office\root\Office16\EXCEL.EXE" /automation'
file "C:\Office\root\Office16\EXCEL.EXE" version=16.0.4266.1001 exe=32
reg HKLM "Software\Microsoft\Office\16.0\Excel\InstallRoot" "Path" sz "C:\Office\root\Office16\"
reg HKLM "Software\Microsoft\NET Framework Setup\NDP\v3.5" "Install" dword 1
reg HKLM "Software\Microsoft\NET Framework Setup\NDP\v3.5" "Version" sz "3.5.30729.4926"
reg HKLM "Software\Microsoft\NET Framework Setup\NDP\v4\Full" "Install" dword 1
reg HKLM "Software\Microsoft\NET Framework Setup\NDP\v4\Full" "Version" sz "4.8.04084"
reg HKLM "Software\Microsoft\NET Framework Setup\NDP\v4\Full\1041" "Install" dword 1
reg HKLM "Software\Microsoft\NET Framework Setup\NDP\v4\Full\1041" "Version" sz "4.8.04084"
opengl "4.5.0 - Build 27.20"
file "C:\Program Files (x86)\Common Files\Borland Shared\BDE\bdeadmin.exe" version=5.2.0.2
file "C:\Windows\SysWOW64\mfc100.dll" version=10.0.40219.325
file "C:\Windows\SysWOW64\msvcp100.dll" version=10.0.40219.325
file "C:\Windows\SysWOW64\msvcr100.dll" version=10.0.40219.325
file "C:\Windows\SysWOW64\mfc100jpn.dll" version=10.0.40219.325
file "C:\Windows\Sysnative\mfc100.dll" version=10.0.40219.325
file "C:\Windows\Sysnative\msvcp100.dll" version=10.0.40219.325
file "C:\Windows\Sysnative\msvcr100.dll" version=10.0.40219.325
file "C:\Windows\Sysnative\mfc100jpn.dll" version=10.0.40219.325
file "C:\Windows\Sysnative\mfc110.dll" version=11.0.51106.1
file "C:\Windows\Sysnative\msvcp110.dll" version=11.0.51106.1
file "C:\Windows\Sysnative\msvcr110.dll" version=11.0.51106.1
file "C:\Windows\Sysnative\mfc110jpn.dll" version=11.0.51106.1
reg HKLM "SOFTWARE\Microsoft\VSTO Runtime Setup\v4R" "Version" sz "10.0.60910"
reg HKLM "SOFTWARE\Microsoft\VSTO Runtime Setup\v4R_1041" "Version" sz "10.0.60910"
folder "C:\Program Files (x86)\Common Files\Microsoft Shared\Speech\Platform\v11.0"
folder "C:\Program Files (x86)\Common Files\Microsoft Shared\Speech\Tokens\TTS_MS_ja-JP_Haruka_11.0"
file "C:\Windows\system32\msi.dll" version=5.0.19041.1
msi "{5FCE6D76-F5DC-37AB-B2B8-22AB8CEDB1D4}" 5
reg HKLM "SOFTWARE\WOW6432Node\Microsoft\VisualStudio\14.0\VC\Runtimes\x86" "Installed" dword 1
reg HKLM "SOFTWARE\WOW6432Node\Microsoft\VisualStudio\14.0\VC\Runtimes\x86" "Version" sz "v14.16.27012.06"
)";

// Windows 7 SP1 (64-bit) with nothing else installed.
inline const char* const kBareWindows7 = R"(
os 6.1 workstation sp=1 spname="Service Pack 1"
bits windows=64 process=32
file "C:\Windows\system32\msi.dll" version=5.0.7601.1
)";

// Members are built in declaration order, so ws and ui exist before hp is made over them, and hp,
// declared last, is destroyed first. Moving hp above them would hand it objects not yet built.
struct Probe {
    // The script defaults to empty for cases that answer nothing, and explicit keeps a bare string
    // from turning into a Probe.
    explicit Probe(const std::string& description, const std::string& script = "")
        : ws(description), ui(script), hp(std::make_unique<T_Hostprobe>(ws, ui)) {}
    DescribedWorkstation ws;
    ScriptedUi ui;
    std::unique_ptr<T_Hostprobe> hp;
};

} // namespace hostprobe::test
