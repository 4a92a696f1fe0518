; The per-user installer: Mirn, mirn-convert, the guide and both thumbnail DLLs
; in %LOCALAPPDATA%\Programs\Mirn, with no administrator. Everything it writes
; is under HKCU and the user's profile, and the uninstaller takes away exactly
; that: the viewer's own settings (Sets) stay.
;
; Built by tools/release:
;   makensis -DVERSION=1.0.0 -DSTAGE=dir -DEXTENSIONS=extensions.nsh -DOUTFILE=setup.exe
; STAGE holds the files as the release zip has them; EXTENSIONS defines the macro
; MirnEachExtension, which inserts a given macro once for each extension that
; the thumbnail handler takes.

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestSupportedOS all

!include LogicLib.nsh
!include WinMessages.nsh
!include FileFunc.nsh
!include x64.nsh
!include "${EXTENSIONS}"

!define PRODUCT "Mirn"
!define PUBLISHER "Tolvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Mirn"
!define CLASSES "Software\Classes"
!define PROGID "Mirn.File"
!define APPLICATION_KEY "${CLASSES}\Applications\mirn.exe"
!define ENVIRONMENT_KEY "Environment"
; The Path entry this installer added, kept so that the uninstaller removes
; that one and no other.
!define PATH_ENTRY_VALUE "MirnPathEntry"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Mirn"
ShowInstDetails show
ShowUninstDetails show
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PUBLISHER}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var pathValue
Var pathFound

; Each DLL registers its own keys when regsvr32 asks it to.
!macro RunRegsvr32 regsvr32 flags dll
  ExecWait '"${regsvr32}" ${flags} "$INSTDIR\${dll}"' $0
  ${If} $0 != 0
    DetailPrint "regsvr32 ${flags} ${dll} ended with $0"
  ${EndIf}
!macroend

!macro OfferOpenWith extension
  WriteRegStr HKCU "${CLASSES}\.${extension}\OpenWithProgids" "${PROGID}" ""
  WriteRegStr HKCU "${APPLICATION_KEY}\SupportedTypes" ".${extension}" ""
!macroend

!macro WithdrawOpenWith extension
  DeleteRegValue HKCU "${CLASSES}\.${extension}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKCU "${CLASSES}\.${extension}\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "${CLASSES}\.${extension}"
!macroend

; $pathValue gets the user's Path and $pathFound whether it could be read
; whole: "yes", "none" when there is no Path, "long" when it is longer than this
; installer's strings, which must then never be written back.
!macro ReadUserPath un
Function ${un}ReadUserPath
  ClearErrors
  ReadRegStr $pathValue HKCU "${ENVIRONMENT_KEY}" "Path"
  ${IfNot} ${Errors}
    StrCpy $pathFound "yes"
    Return
  ${EndIf}
  ; ReadRegStr fails alike for a value that is missing and for one too long.
  StrCpy $pathFound "none"
  StrCpy $1 0
  ${Do}
    ClearErrors
    EnumRegValue $2 HKCU "${ENVIRONMENT_KEY}" $1
    ${If} ${Errors}
    ${OrIf} $2 == ""
      ${Break}
    ${EndIf}
    ${If} $2 == "Path"
      StrCpy $pathFound "long"
      ${Break}
    ${EndIf}
    IntOp $1 $1 + 1
  ${Loop}
FunctionEnd
!macroend
!insertmacro ReadUserPath ""
!insertmacro ReadUserPath "un."

; $R0: the Path without every entry equal to $R1 (in any case); $R2: "yes" when
; one was there.
!macro RemovePathEntry un
Function ${un}RemovePathEntry
  StrCpy $R0 ""
  StrCpy $R2 "no"
  StrCpy $R3 $pathValue
  ${Do}
    ; $R4: the entry before the next ';', $R3 what follows it.
    StrCpy $R5 0
    ${Do}
      StrCpy $R6 $R3 1 $R5
      ${If} $R6 == ""
      ${OrIf} $R6 == ";"
        ${Break}
      ${EndIf}
      IntOp $R5 $R5 + 1
    ${Loop}
    StrCpy $R4 $R3 $R5
    IntOp $R5 $R5 + 1
    StrCpy $R3 $R3 "" $R5
    ${If} $R4 == $R1
      StrCpy $R2 "yes"
    ${ElseIf} $R4 != ""
      ${If} $R0 == ""
        StrCpy $R0 $R4
      ${Else}
        StrCpy $R0 "$R0;$R4"
      ${EndIf}
    ${EndIf}
  ${LoopUntil} $R6 == ""
FunctionEnd
!macroend
!insertmacro RemovePathEntry ""
!insertmacro RemovePathEntry "un."

Function AddToPath
  Call ReadUserPath
  ${If} $pathFound == "long"
    DetailPrint "Your Path is longer than this installer can rewrite; add $INSTDIR to it yourself."
    Return
  ${EndIf}
  StrCpy $R1 $INSTDIR
  Call RemovePathEntry
  ${If} $R2 == "yes"
    Return
  ${EndIf}
  StrLen $0 $pathValue
  StrLen $1 $INSTDIR
  IntOp $0 $0 + $1
  IntOp $0 $0 + 2
  ${If} $0 >= ${NSIS_MAX_STRLEN}
    DetailPrint "Your Path is longer than this installer can rewrite; add $INSTDIR to it yourself."
    Return
  ${EndIf}
  ${If} $pathValue == ""
    StrCpy $pathValue $INSTDIR
  ${Else}
    StrCpy $pathValue "$pathValue;$INSTDIR"
  ${EndIf}
  WriteRegExpandStr HKCU "${ENVIRONMENT_KEY}" "Path" $pathValue
  WriteRegStr HKCU "${UNINSTALL_KEY}" "${PATH_ENTRY_VALUE}" $INSTDIR
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
FunctionEnd

Function un.RemoveFromPath
  ReadRegStr $R1 HKCU "${UNINSTALL_KEY}" "${PATH_ENTRY_VALUE}"
  ${If} $R1 == ""
    Return
  ${EndIf}
  Call un.ReadUserPath
  ${If} $pathFound == "long"
    DetailPrint "Your Path is longer than this uninstaller can rewrite; remove $R1 from it yourself."
    Return
  ${EndIf}
  ${If} $pathFound != "yes"
    Return
  ${EndIf}
  Call un.RemovePathEntry
  ${If} $R2 != "yes"
    Return
  ${EndIf}
  ${If} $R0 == ""
    DeleteRegValue HKCU "${ENVIRONMENT_KEY}" "Path"
  ${Else}
    WriteRegExpandStr HKCU "${ENVIRONMENT_KEY}" "Path" $R0
  ${EndIf}
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
FunctionEnd

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Mirn"
  SetOutPath "$INSTDIR"
  File "${STAGE}\mirn.exe"
  File "${STAGE}\mirn-convert.exe"
  File "${STAGE}\mirn.txt"
  File "${STAGE}\readme.txt"
  File "${STAGE}\mirn-thumb32.dll"
  File "${STAGE}\mirn-thumb64.dll"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; This installer is a 32-bit program: $SYSDIR is the 32-bit system folder, and
  ; the 64-bit regsvr32 is reached through Sysnative. On 64-bit Windows both
  ; DLLs are registered, so that 32-bit programs' file dialogs show thumbnails
  ; too; the 64-bit one last, since Wine keeps one view of the user's classes
  ; for both, where Windows keeps one for each.
  !insertmacro RunRegsvr32 "$SYSDIR\regsvr32.exe" "/s" "mirn-thumb32.dll"
  ${If} ${RunningX64}
    !insertmacro RunRegsvr32 "$WINDIR\Sysnative\regsvr32.exe" "/s" "mirn-thumb64.dll"
  ${EndIf}

  WriteRegStr HKCU "${CLASSES}\${PROGID}" "" "ZX Spectrum screen"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\DefaultIcon" "" '"$INSTDIR\mirn.exe",0'
  WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\mirn.exe" "%1"'
  WriteRegStr HKCU "${APPLICATION_KEY}" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr HKCU "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\mirn.exe" "%1"'
  !insertmacro MirnEachExtension OfferOpenWith
  ; The shell reads "Open with" again when told that associations changed.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  CreateShortCut "$SMPROGRAMS\Mirn.lnk" "$INSTDIR\mirn.exe"
  CreateShortCut "$SMPROGRAMS\Mirn Guide.lnk" "$INSTDIR\mirn.txt"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\mirn.exe",0'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  Call AddToPath
SectionEnd

Section "Uninstall"
  ${If} ${RunningX64}
    !insertmacro RunRegsvr32 "$WINDIR\Sysnative\regsvr32.exe" "/u /s" "mirn-thumb64.dll"
  ${EndIf}
  !insertmacro RunRegsvr32 "$SYSDIR\regsvr32.exe" "/u /s" "mirn-thumb32.dll"

  Call un.RemoveFromPath

  !insertmacro MirnEachExtension WithdrawOpenWith
  DeleteRegKey HKCU "${APPLICATION_KEY}"
  DeleteRegKey HKCU "${CLASSES}\${PROGID}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  Delete "$SMPROGRAMS\Mirn.lnk"
  Delete "$SMPROGRAMS\Mirn Guide.lnk"

  Delete "$INSTDIR\mirn.exe"
  Delete "$INSTDIR\mirn-convert.exe"
  Delete "$INSTDIR\mirn.txt"
  Delete "$INSTDIR\readme.txt"
  Delete "$INSTDIR\mirn-thumb32.dll"
  Delete "$INSTDIR\mirn-thumb64.dll"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
