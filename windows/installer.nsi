; The reader's installer: for the current user, without elevation, in Hungarian. Its uninstaller
; removes every file and registry key it made. /S installs and uninstalls silently.
Unicode true
Target amd64-unicode
!include "config.nsh"
!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pelmaro"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT_NAME}.lnk"

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Pelmaro"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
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
!define MUI_FINISHPAGE_RUN "$INSTDIR\pelmaro.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Hungarian"

Function .onInit
    SetShellVarContext current
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

Section
    SetOutPath "$INSTDIR"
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
    CreateShortCut "${SHORTCUT}" "$INSTDIR\pelmaro.exe" "" "$INSTDIR\pelmaro.exe" 0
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
SectionEnd

Section "Uninstall"
    Delete "${SHORTCUT}"
    Delete "$INSTDIR\pelmaro.exe"
    Delete "$INSTDIR\qt.conf"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\Qt6Core.dll"
    Delete "$INSTDIR\Qt6Gui.dll"
    Delete "$INSTDIR\Qt6Widgets.dll"
    Delete "$INSTDIR\sqlite3.dll"
    Delete "$INSTDIR\libgcc_s_seh-1.dll"
    Delete "$INSTDIR\libstdc++-6.dll"
    Delete "$INSTDIR\libwinpthread-1.dll"
    Delete "$INSTDIR\platforms\qwindows.dll"
    Delete "$INSTDIR\styles\qwindowsvistastyle.dll"
    Delete "$INSTDIR\translations\qtbase_hu.qm"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR\platforms"
    RMDir "$INSTDIR\styles"
    RMDir "$INSTDIR\translations"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
