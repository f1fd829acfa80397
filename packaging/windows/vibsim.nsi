; VibSim's installer for 64-bit Windows: the program folder gathered by scripts/windows
; (STAGE), a Start-menu entry, an uninstaller in Programs and Features that removes exactly
; what was installed. makensis -DVERSION=... -DSTAGE=... -DOUTFILE=... vibsim.nsi
Unicode true
Target amd64-unicode
!include "MUI2.nsh"
!include "x64.nsh"

Name "VibSim ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\VibSim"
InstallDirRegKey HKLM "Software\VibSim" "InstallDir"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VibSim"
!define MUI_ICON "${STAGE}\vibsim.ico"
!define MUI_UNICON "${STAGE}\vibsim.ico"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Czech"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "VibSim potřebuje 64bitová Windows."
    Abort
  ${EndIf}
  SetRegView 64
  SetShellVarContext all  ; the Start menu of every user of the computer
FunctionEnd

Section "VibSim"
  SetOutPath "$INSTDIR"
  !include "${STAGE}\..\install_files.nsh"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\VibSim"
  CreateShortcut "$SMPROGRAMS\VibSim\VibSim.lnk" "$INSTDIR\vibsim.exe" "" "$INSTDIR\vibsim.ico"
  CreateShortcut "$SMPROGRAMS\VibSim\Odinstalovat VibSim.lnk" "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "Software\VibSim" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "VibSim"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vibsim.ico"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

; Only what was installed, file by file, then the folders if they are empty: a folder the user
; chose that holds other files keeps them.
Section "Uninstall"
  !include "${STAGE}\..\uninstall_files.nsh"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\VibSim\VibSim.lnk"
  Delete "$SMPROGRAMS\VibSim\Odinstalovat VibSim.lnk"
  RMDir "$SMPROGRAMS\VibSim"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\VibSim"
SectionEnd
