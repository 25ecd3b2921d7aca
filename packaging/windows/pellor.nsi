# SPDX-License-Identifier: GPL-3.0-or-later
# Pellor's installer, made by scripts/package-windows:
#
#   makensis -NOCD -DVERSION=<version> -DSTAGE=<folder> -DFILES=<list.nsh> -DICON=<pellor.ico>
#            -DOUTFILE=<setup.exe> pellor.nsi
#
# STAGE is the folder the zip holds; FILES, written beside it, names each of
# its files for the install and again for the uninstall, which removes what
# the installer put there and nothing else. The mods folder is the player's
# library: the uninstaller removes it only when it is empty. "/S" installs
# and uninstalls without a window.
# A 64-bit installer for the 64-bit programs: it needs no 32-bit layer of
# Windows (or of Wine) to run, and sees the 64-bit registry and folders.
Target amd64-unicode
SetCompressor /SOLID lzma
!include MUI2.nsh
!include FileFunc.nsh
!include ${FILES}

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pellor"

Name "Pellor ${VERSION}"
OutFile "${OUTFILE}"
# Pellor's own directory, where it keeps the mods: always this folder beside
# the game's Activision folder.
InstallDir "$PROGRAMFILES64\Activision\Pellor"
RequestExecutionLevel admin
ShowInstDetails nevershow
ShowUninstDetails nevershow
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Pellor"
VIAddVersionKey /LANG=1033 "FileDescription" "Pellor ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Pellor developers, GPL-3.0-or-later"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\pellor.exe"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Pellor"
  !insertmacro PellorInstallFiles
  CreateDirectory "$INSTDIR\mods"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Pellor.lnk" "$INSTDIR\pellor.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Pellor"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pellor.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  !insertmacro PellorUninstallFiles
  Delete "$INSTDIR\uninstall.exe"
  Delete "$SMPROGRAMS\Pellor.lnk"
  # Without /r: a folder goes only when nothing is left in it, so the
  # player's mods (and whatever else the player put here) stay.
  RMDir "$INSTDIR\mods"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
