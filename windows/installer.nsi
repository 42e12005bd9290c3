; The reader's installer: for the current user, without elevation, in Hungarian. Its uninstaller
; removes every file and registry key it made. /S installs and uninstalls silently.
;
; Neither of them claims what it did not do: while the reader runs they replace or remove
; nothing (they ask for it to be closed, and fail silently), a file that cannot be written or
; removed ends in a message and a non-zero exit status, and an uninstall that could not remove
; everything keeps its uninstaller and its entry, so that it can be finished later. The
; installer never replaces a file it did not put there: a folder holding anything else is
; refused, and so is a folder given with /D= that cannot be one. An installation elsewhere is
; removed first, so that the entry always names the one there is. The uninstaller never removes
; a file it did not put there either: it refuses a folder that is not an installation, and
; removes the folder itself only when the installer made it. The entry's quiet command waits for
; the uninstaller and returns its status.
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
; The uninstaller's copy that the entry's quiet command runs, in the user's temporary folder.
!define QUIET_COPY "%TEMP%\pelmaro-uninstall.exe"

; 1 when this installation makes its folder, kept in the entry for the uninstaller.
Var FolderMade

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Pelmaro"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
; The files' own times are not stored: the installer is the same from every build of a commit,
; wherever and whenever its files were checked out.
SetDateSave off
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
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryChosen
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
LangString NoInstallation ${LANG_HUNGARIAN} "Ebben a mappában nincs telepítve a(z) \
    ${PRODUCT_NAME}:$\r$\n$\r$\n$INSTDIR$\r$\n$\r$\nAz eltávolító nem töröl olyan fájlt, \
    amelyet nem a telepítő tett a helyére, ezért innen semmit sem töröl."
LangString ForeignFolder ${LANG_HUNGARIAN} "Ebben a mappában más fájlok is vannak (például \
    $\"$R0$\"):$\r$\n$\r$\n$INSTDIR$\r$\n$\r$\nA telepítő nem ír felül és nem töröl olyan \
    fájlt, amelyet nem ő tett a helyére, ezért ide nem telepít. Választ másik mappát?"
LangString MoveInstallation ${LANG_HUNGARIAN} "A(z) ${PRODUCT_NAME} már telepítve van ebbe a \
    mappába:$\r$\n$\r$\n$R1$\r$\n$\r$\nA telepítő onnan eltávolítja, és az új mappába \
    telepíti. Folytatja?"
LangString OlderNotRemoved ${LANG_HUNGARIAN} "A(z) ${PRODUCT_NAME} korábbi telepítése nem \
    távolítható el innen:$\r$\n$\r$\n$R1$\r$\n$\r$\nA telepítés elmarad."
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
    ; A folder given with /D= that cannot be one (a file, a drive that is not there) has been
    ; swapped for the installed or the default folder before this runs; silently, nobody would
    ; see where the program went.
    ${If} ${Silent}
        Call RequestedFolder
        Pop $0
        ${If} $0 != ""
        ${AndIf} $0 != $INSTDIR
            SetErrorLevel ${FAILED}
            Quit
        ${EndIf}
    ${EndIf}
FunctionEnd

; The folder given with /D= on the command line as it was given, or "" when none was: Windows'
; own command line, since NSIS takes /D= out of $CMDLINE.
Function RequestedFolder
    Push $0
    Push $1
    Push $2
    System::Call 'kernel32::GetCommandLine() t .r0'
    StrCpy $1 0
    ${Do}
        StrCpy $2 $0 4 $1
        ${If} $2 == ""
            StrCpy $0 ""
            ${Break}
        ${EndIf}
        ${If} $2 S== " /D="
            IntOp $1 $1 + 4
            StrCpy $0 $0 "" $1
            ${Break}
        ${EndIf}
        IntOp $1 $1 + 1
    ${Loop}
    Pop $2
    Pop $1
    Exch $0
FunctionEnd

; On the stack, the product named in the version resource of the file on the stack, or "" when
; there is no such file or it names none.
!macro PRODUCT_OF un
Function ${un}ProductOf
    Exch $0
    Push $1
    Push $2
    Push $3
    Push $4
    Push $5
    StrCpy $5 ""
    System::Call 'version::GetFileVersionInfoSizeW(w r0, p 0) i .r1'
    ${If} $1 > 0
        System::Alloc $1
        Pop $2
        System::Call 'version::GetFileVersionInfoW(w r0, i 0, i r1, p r2) i .r3'
        ${If} $3 <> 0
            ; Hungarian, UTF-16: the block the program's and the installer's resources have.
            System::Call 'version::VerQueryValueW(p r2, w "\StringFileInfo\040E04B0\ProductName", \
                *p .r3, *i .r4) i .r1'
            ${If} $1 <> 0
            ${AndIf} $4 > 0
                System::Call 'kernel32::lstrcpynW(w .r5, p r3, i ${NSIS_MAX_STRLEN})'
            ${EndIf}
        ${EndIf}
        System::Free $2
    ${EndIf}
    StrCpy $0 $5
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Exch $0
FunctionEnd
!macroend
!insertmacro PRODUCT_OF ""
!insertmacro PRODUCT_OF "un."

; "1" on the stack when the folder on the stack is an installation of the reader, else "". An
; installation is what the folder holds, whatever the entry names: this product's uninstaller,
; told by its version resource, not by its name. The program may be gone already: an uninstall
; stopped by a file in use keeps the uninstaller alone, to be run again.
!macro IS_INSTALLATION un
Function ${un}IsInstallation
    Exch $0
    Push "$0\uninstall.exe"
    Call ${un}ProductOf
    Pop $0
    ${If} $0 S== "${PRODUCT_NAME}"
        StrCpy $0 1
    ${Else}
        StrCpy $0 ""
    ${EndIf}
    Exch $0
FunctionEnd
!macroend
!insertmacro IS_INSTALLATION ""
!insertmacro IS_INSTALLATION "un."

; In $R0, "" when the installer may put its files into $INSTDIR: the folder is not there yet,
; is empty, or is an installation of the reader. Otherwise the first name in it: whose its
; files are, nobody can say, and the installer never replaces a file it did not put there. The
; entry does not say: its folder may have been removed by hand and made again, with other files.
Function ForeignEntry
    StrCpy $R0 ""
    ${DirState} "$INSTDIR" $R2
    ${If} $R2 != 1
        Return
    ${EndIf}
    Push $INSTDIR
    Call IsInstallation
    Pop $R2
    ${If} $R2 == 1
        Return
    ${EndIf}
    FindFirst $R2 $R0 "$INSTDIR\*"
    ${Do}
        ${If} $R0 != "."
        ${AndIf} $R0 != ".."
            ${Break}
        ${EndIf}
        FindNext $R2 $R0
    ${Loop}
    FindClose $R2
FunctionEnd

; In $R1, the folder of an installation of the reader elsewhere than $INSTDIR, or "": the one
; the entry names, if it is still an installation.
Function InstalledElsewhere
    ReadRegStr $R1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $R1 == $INSTDIR
    ${OrIf} $R1 == ""
        StrCpy $R1 ""
        Return
    ${EndIf}
    Push $R1
    Call IsInstallation
    Pop $R2
    ${If} $R2 != 1
        StrCpy $R1 ""
    ${EndIf}
FunctionEnd

; $INSTDIR for a command line of Windows' command interpreter (cmd.exe), which reads it for
; "&", "^", "(", ")" and "%" whatever its quotes say about spaces: in $R0 to go between quotes,
; in $R1 to go bare at the end of the line (the uninstaller takes all that follows "_?=" for
; its folder, quotes and all). Each "%" is followed by "%cd:~,%", a piece of the current
; folder's name that is empty, so that no "%NAME%" forms and is replaced, between quotes or not
; (with extensions on, /e:on); bare, each of the others is escaped with "^". "!" means nothing
; with delayed expansion off (/v:off), and no folder's name holds a quote, "<", ">" or "|".
Function QuoteForCmd
    StrCpy $R0 ""
    StrCpy $R1 ""
    StrCpy $R2 0
    ${Do}
        StrCpy $R3 $INSTDIR 1 $R2
        ${If} $R3 == ""
            ${Break}
        ${ElseIf} $R3 == "%"
            StrCpy $R0 "$R0%%cd:~,%"
            StrCpy $R1 "$R1%%cd:~,%"
        ${ElseIf} $R3 == "&"
        ${OrIf} $R3 == "^"
        ${OrIf} $R3 == "("
        ${OrIf} $R3 == ")"
            StrCpy $R0 "$R0$R3"
            StrCpy $R1 "$R1^$R3"
        ${Else}
            StrCpy $R0 "$R0$R3"
            StrCpy $R1 "$R1$R3"
        ${EndIf}
        IntOp $R2 $R2 + 1
    ${Loop}
FunctionEnd

; The folder page lets go only of a folder the installer may use, and says what it will do
; with an installation elsewhere.
Function DirectoryChosen
    Call ForeignEntry
    ${If} $R0 != ""
        MessageBox MB_YESNO|MB_ICONEXCLAMATION "$(ForeignFolder)" IDYES choose
        SetErrorLevel ${FAILED}
        Quit
        choose:
        Abort
    ${EndIf}
    Call InstalledElsewhere
    ${If} $R1 != ""
        MessageBox MB_YESNO|MB_ICONQUESTION "$(MoveInstallation)" IDYES +2
        Abort
    ${EndIf}
FunctionEnd

; The uninstaller removes files by their names in the folder it is given (_?=, or its own): a
; folder that is not an installation may hold files of the user's of those names. It refuses it
; before it shows anything, and removes nothing.
Function un.onInit
    SetShellVarContext current
    Push $INSTDIR
    Call un.IsInstallation
    Pop $0
    ${If} $0 != 1
        MessageBox MB_OK|MB_ICONSTOP "$(NoInstallation)" /SD IDOK
        SetErrorLevel ${FAILED}
        Quit
    ${EndIf}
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
    Call ForeignEntry
    ${If} $R0 != ""
        SetErrorLevel ${FAILED}
        Abort
    ${EndIf}
    ; The uninstaller removes the folder only if this installation makes it. A folder that is
    ; there already is the user's, or an installation's, made by the installer if its entry says
    ; so; an entry naming a folder that is no installation (made again by hand) says nothing.
    StrCpy $FolderMade 0
    ${DirState} "$INSTDIR" $R2
    ${If} $R2 == -1
        StrCpy $FolderMade 1
    ${Else}
        Push $INSTDIR
        Call IsInstallation
        Pop $R2
        ReadRegStr $R3 HKCU "${UNINSTALL_KEY}" "InstallLocation"
        ReadRegDWORD $R4 HKCU "${UNINSTALL_KEY}" "InstallLocationMade"
        ${If} $R2 == 1
        ${AndIf} $R3 == $INSTDIR
        ${AndIf} $R4 == 1
            StrCpy $FolderMade 1
        ${EndIf}
    ${EndIf}
    ; An installation elsewhere goes first, by its own uninstaller, run from a copy (so that it
    ; can remove its own file) and waited for; what it cannot remove stops this one.
    Call InstalledElsewhere
    ${If} $R1 != ""
        InitPluginsDir
        ClearErrors
        CopyFiles /SILENT "$R1\uninstall.exe" "$PLUGINSDIR\older-uninstall.exe"
        ExecWait '"$PLUGINSDIR\older-uninstall.exe" /S _?=$R1' $R2
        ${If} ${Errors}
        ${OrIf} $R2 != 0
            MessageBox MB_OK|MB_ICONSTOP "$(OlderNotRemoved)" /SD IDOK
            SetErrorLevel ${FAILED}
            Abort
        ${EndIf}
    ${EndIf}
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
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "InstallLocationMade" $FolderMade
    ; Software managers run the quiet command and take its status for the answer. The
    ; uninstaller itself hands over to a copy of itself and returns at once; run in its own folder
    ; (_?=) it would wait, but could not remove its own file. So the command copies it into the
    ; temporary folder and runs the copy for this folder: cmd waits for it and returns its status.
    ; Only a fresh copy runs: one left by an earlier uninstall is removed first, and when the
    ; installed uninstaller cannot be copied (the folder is gone) the command fails. It tests
    ; files rather than statuses: Wine's cmd goes on after "&&" whatever the status.
    Call QuoteForCmd
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" \
        '"$SYSDIR\cmd.exe" /d /e:on /v:off /s /c "del /f /q "${QUIET_COPY}" 2>nul & \
        (if exist "${QUIET_COPY}" exit /b ${FAILED}) & \
        copy /y "$R0\uninstall.exe" "${QUIET_COPY}" >nul 2>nul & \
        (if not exist "${QUIET_COPY}" exit /b ${FAILED}) & "${QUIET_COPY}" /S _?=$R1"'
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

; Over the files left (listed in $0), says so and stops: the uninstaller and its entry stay.
!macro STOP_IF_LEFT
    ${If} $0 != ""
        MessageBox MB_OK|MB_ICONSTOP "$(NotRemoved)" /SD IDOK
        SetErrorLevel ${FAILED}
        Abort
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
    !insertmacro STOP_IF_LEFT
    ; Run in its own folder, the uninstaller cannot remove its own file: it says so, and the
    ; entry stays, as for any other file left.
    !insertmacro REMOVE "uninstall.exe"
    !insertmacro STOP_IF_LEFT
    ; The folder goes, once empty, only if the installer made it: one the user had made before
    ; stays.
    ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ReadRegDWORD $2 HKCU "${UNINSTALL_KEY}" "InstallLocationMade"
    ${If} $1 == $INSTDIR
    ${AndIf} $2 == 1
        RMDir "$INSTDIR"
    ${EndIf}
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
