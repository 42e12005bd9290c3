; The reader's installer: for the current user, without elevation, in Hungarian. Its uninstaller
; removes every file and registry key it made. /S installs and uninstalls silently.
;
; Neither of them claims what it did not do: while the reader runs they replace or remove
; nothing (they ask for it to be closed, and fail silently), a file that cannot be written or
; removed ends in a message and a non-zero exit status, and an uninstall that could not remove
; everything keeps its uninstaller and its entry, so that it can be finished later.
Unicode true
Target amd64-unicode
!include "config.nsh"
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WinVer.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pelmaro"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
; Held by the reader for its whole run (src/RunningMark_win.cpp), in the user's session.
!define RUNNING_MARK "Local\Pelmaro-ba8c913d-c054-4f44-8e3c-723482ff6814"
!define SYNCHRONIZE 0x00100000
!define FAILED 2

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Pelmaro"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
BrandingText "${PRODUCT_NAME} ${VERSION}"
; Like the program: sharp on a scaled screen, and written for the systems Qt 6 runs on.
ManifestDPIAware true
ManifestSupportedOS Win10
; A file that cannot be written stops the installation: skipping it would leave a mixture of
; two versions behind an installer that reports success.
AllowSkipFiles off
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1038 "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=1038 "CompanyName" "${MAKER}"
VIAddVersionKey /LANG=1038 "FileDescription" "${PRODUCT_NAME} telepítője"
VIAddVersionKey /LANG=1038 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1038 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1038 "LegalCopyright" "© ${MAKER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartReader
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Hungarian"

; The messages name no button: their captions are the system's, in its own language.
LangString OldWindows ${LANG_HUNGARIAN} "A(z) ${PRODUCT_NAME} Windows 10 vagy újabb rendszert \
    igényel. Ezen a gépen régebbi Windows fut, ezért a telepítés elmarad."
LangString RunningInstall ${LANG_HUNGARIAN} "A(z) ${PRODUCT_NAME} most fut, és amíg fut, a \
    fájljai nem cserélhetők le. Zárja be, majd próbálja újra, vagy szakítsa meg a telepítést."
LangString RunningUninstall ${LANG_HUNGARIAN} "A(z) ${PRODUCT_NAME} most fut, és amíg fut, \
    nem távolítható el. Zárja be, majd próbálja újra, vagy szakítsa meg az eltávolítást."
LangString NotWritten ${LANG_HUNGARIAN} "A telepítés nem sikerült: nem minden fájl és \
    beállítás került a helyére. Zárja be az ezeket használó programokat, és indítsa újra a \
    telepítőt."
LangString NotRemoved ${LANG_HUNGARIAN} "Ezeket nem sikerült eltávolítani, mert használatban \
    vannak:$\r$\n$\r$\n$0$\r$\nZárja be az őket használó programot, és indítsa újra az \
    eltávolítást. Addig az eltávolító és a program bejegyzése a helyén marad."
LangString ShortcutDescription ${LANG_HUNGARIAN} "Pelmaro verseinek olvasása és keresése"
; The stock text names a button ("Újra") that Windows calls otherwise.
LangString ^FileError_NoIgnore ${LANG_HUNGARIAN} "Ez a fájl nem írható:$\r$\n$\t$\"$0$\"$\r$\n\
    Ha egy program használja, zárja be, majd próbálja újra, vagy szakítsa meg a telepítést."

Function .onInit
    SetShellVarContext current
    ; Qt 6 runs on Windows 10 and 11 alone.
    ${IfNot} ${AtLeastWin10}
        MessageBox MB_OK|MB_ICONSTOP "$(OldWindows)" /SD IDOK
        SetErrorLevel ${FAILED}
        Quit
    ${EndIf}
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

; Waits until the reader no longer runs: asks for it to be closed, and stops the (un)installer,
; with nothing touched yet, when the user gives up or nobody can be asked (/S).
!macro WAIT_FOR_READER un message
Function ${un}WaitForReader
    retry:
    System::Call 'kernel32::OpenMutexW(i ${SYNCHRONIZE}, i 0, w "${RUNNING_MARK}") p .r0'
    ${If} $0 P<> 0
        System::Call 'kernel32::CloseHandle(p r0)'
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(${message})" /SD IDCANCEL IDRETRY retry
        SetErrorLevel ${FAILED}
        Abort
    ${EndIf}
FunctionEnd
!macroend
!insertmacro WAIT_FOR_READER "" RunningInstall
!insertmacro WAIT_FOR_READER "un." RunningUninstall

; The finish page starts the reader as its shortcut does, in the user's documents, where it
; writes its working copy; never in the program's own folder.
Function StartReader
    SetOutPath "$DOCUMENTS"
    Exec '"$INSTDIR\pelmaro.exe"'
FunctionEnd

Section
    Call WaitForReader
    ClearErrors
    SetOutPath "$INSTDIR"
    ; The program first: if it cannot be replaced, nothing else is.
    File "${SOURCE}\pelmaro.exe"
    File "${SOURCE}\qt.conf"
    File "${SOURCE}\LICENSE.txt"
    File "${SOURCE}\Qt6Core.dll"
    File "${SOURCE}\Qt6Gui.dll"
    File "${SOURCE}\Qt6Widgets.dll"
    File "${SOURCE}\sqlite3.dll"
    File "${SOURCE}\libgcc_s_seh-1.dll"
    File "${SOURCE}\libstdc++-6.dll"
    File "${SOURCE}\libwinpthread-1.dll"
    SetOutPath "$INSTDIR\platforms"
    File "${SOURCE}\platforms\qwindows.dll"
    SetOutPath "$INSTDIR\styles"
    File "${SOURCE}\styles\qwindowsvistastyle.dll"
    SetOutPath "$INSTDIR\translations"
    File "${SOURCE}\translations\qtbase_hu.qm"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The reader writes its working copy where it starts: in the user's documents, never in the
    ; program's folder. A shortcut's working folder is the output path when it is made.
    SetOutPath "$DOCUMENTS"
    CreateShortCut "${SHORTCUT}" "$INSTDIR\pelmaro.exe" "" "$INSTDIR\pelmaro.exe" 0 \
        SW_SHOWNORMAL "" "$(ShortcutDescription)"
    SetOutPath "$INSTDIR"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${MAKER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${WEB}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pelmaro.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${If} ${Errors}
        MessageBox MB_OK|MB_ICONSTOP "$(NotWritten)" /SD IDOK
        SetErrorLevel ${FAILED}
        Abort
    ${EndIf}
    ; The size shown under "Apps & features", in KB (GetSize clears the error flag).
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Removes an installed file, or adds its name to the list in $0 of those left.
!macro REMOVE name
    Delete "$INSTDIR\${name}"
    ${If} ${FileExists} "$INSTDIR\${name}"
        StrCpy $0 "$0${name}$\r$\n"
    ${EndIf}
!macroend

Section "Uninstall"
    Call un.WaitForReader
    StrCpy $0 ""
    ; The program first: while it cannot go (it runs), nothing else goes either. Its shortcut
    ; goes with it.
    !insertmacro REMOVE "pelmaro.exe"
    ${If} $0 == ""
        Delete "${SHORTCUT}"
        !insertmacro REMOVE "qt.conf"
        !insertmacro REMOVE "LICENSE.txt"
        !insertmacro REMOVE "Qt6Core.dll"
        !insertmacro REMOVE "Qt6Gui.dll"
        !insertmacro REMOVE "Qt6Widgets.dll"
        !insertmacro REMOVE "sqlite3.dll"
        !insertmacro REMOVE "libgcc_s_seh-1.dll"
        !insertmacro REMOVE "libstdc++-6.dll"
        !insertmacro REMOVE "libwinpthread-1.dll"
        !insertmacro REMOVE "platforms\qwindows.dll"
        !insertmacro REMOVE "styles\qwindowsvistastyle.dll"
        !insertmacro REMOVE "translations\qtbase_hu.qm"
        RMDir "$INSTDIR\platforms"
        RMDir "$INSTDIR\styles"
        RMDir "$INSTDIR\translations"
    ${EndIf}
    ${If} $0 != ""
        MessageBox MB_OK|MB_ICONSTOP "$(NotRemoved)" /SD IDOK
        SetErrorLevel ${FAILED}
        Abort
    ${EndIf}
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
