; The Windows installer: forth.exe, the licence and the README in the user's own programs
; folder (no administrator needed), that folder on the user's PATH, an entry in the list of
; installed programs, and an uninstaller that takes all of it back. Made by makensis
; (Debian's nsis) from the files cmake --install puts in STAGE:
;     cmake --build build/windows --target installer
; Tests: tests/windows/package_test.py (installs and uninstalls it silently under Wine).
Unicode true
; A 64-bit installer for a 64-bit program (it also runs where Wine has no 32-bit part).
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma
!include "StrFunc.nsh"
!include "WinMessages.nsh"
${StrStr}
${UnStrStr}
${UnStrRep}

Name "forth ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\forth"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\forth"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles
LicenseData "${STAGE}/LICENSE.txt"

Section
    SetOutPath "$INSTDIR"
    File "${STAGE}/forth.exe"
    File "${STAGE}/LICENSE.txt"
    File "${STAGE}/README-windows.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "forth ${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The forth contributors"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

    ; The folder on the user's PATH, once: an installation over an earlier one adds nothing.
    ReadRegStr $0 HKCU "Environment" "Path"
    ${StrStr} $1 ";$0;" ";$INSTDIR;"
    StrCmp $1 "" 0 path_done
    StrCmp $0 "" 0 path_append
    WriteRegExpandStr HKCU "Environment" "Path" "$INSTDIR"
    Goto path_announce
path_append:
    WriteRegExpandStr HKCU "Environment" "Path" "$0;$INSTDIR"
path_announce:
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=500
path_done:
SectionEnd

Section "Uninstall"
    Delete "$INSTDIR\forth.exe"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\README-windows.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"

    ; The folder out of the user's PATH, wherever it stands there; the rest as it was.
    ReadRegStr $0 HKCU "Environment" "Path"
    ${UnStrStr} $1 ";$0;" ";$INSTDIR;"
    StrCmp $1 "" path_done
    ${UnStrRep} $1 ";$0;" ";$INSTDIR;" ";"
    StrCpy $1 $1 "" 1
    StrCpy $1 $1 -1
    StrCmp $1 "" 0 path_write
    DeleteRegValue HKCU "Environment" "Path"
    Goto path_announce
path_write:
    WriteRegExpandStr HKCU "Environment" "Path" "$1"
path_announce:
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=500
path_done:
SectionEnd
