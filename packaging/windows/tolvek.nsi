; The Windows setup program: installs Tolvek for every user of the machine into Program Files,
; with a Start-menu entry and an uninstaller listed in Apps & features. The user's data are in
; %APPDATA%\Tolvek and are neither written nor removed here.
;
; Built by scripts/build-windows with Debian's makensis, which is given:
;   VERSION    the program's version (1.3.0)
;   PUBLISHER  the maker named in the program's version resource
;   COPYRIGHT  its copyright line
;   SOURCE     the folder to install (the zip's Tolvek folder)
;   ICON       the program's icon
;   OUTFILE    the setup program to write
;   FILELIST   a file of Delete lines for every file of SOURCE
;   FOLDERLIST a file of RMDir lines for every folder of SOURCE, deepest first
;   MARKER     the file that marks the folder as installed by this setup (installed-by-setup.txt)
;
; A newer setup first removes the installed older version with that version's own uninstaller,
; so that no file of it stays; an older one asks before it replaces a newer one. Neither the
; setup nor the uninstaller changes anything while Tolvek runs from the folder.

; A 64-bit setup for the 64-bit program: it runs where the program runs, and under a Wine
; that runs 64-bit programs only.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "MUI2.nsh"
!include "WordFunc.nsh"

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tolvek"

Name "Tolvek ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tolvek"
; A later setup installs over the folder chosen the first time.
InstallDirRegKey HKLM "${KEY}" "InstallLocation"
BrandingText "Tolvek ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1041 "ProductName" "Tolvek"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "FileDescription" "Tolvek ${VERSION} のセットアップ"
VIAddVersionKey /LANG=1041 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1041 "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
; No "run Tolvek" box on the finish page: started from this elevated setup, Tolvek would run as
; the administrator who approved the install, and keep that administrator's data.

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

; Waits until no Tolvek runs from the folder on the stack: Windows keeps a running program's
; file (and its DLLs) from being written or removed, so that a file that cannot be opened for
; writing is a running program. Asks the user to close it (retry) or gives up (cancel); a
; silent run gives up at once. Giving up ends the setup with exit code 2, nothing changed.
!macro WAIT_UNTIL_CLOSED UN
Function ${UN}WaitUntilClosed
    Exch $0
    Push $1
    ${Do}
        ${IfNot} ${FileExists} "$0\tolvek.exe"
            ${Break}
        ${EndIf}
        ClearErrors
        FileOpen $1 "$0\tolvek.exe" a
        ${IfNot} ${Errors}
            FileClose $1
            ${Break}
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
            "Tolvek が実行中です ($0\tolvek.exe)。$\r$\nTolvek を閉じてから [再試行] を押してください。" \
            /SD IDCANCEL IDRETRY retry
        SetErrorLevel 2
        Quit
      retry:
    ${Loop}
    Pop $1
    Pop $0
FunctionEnd
!macroend
!insertmacro WAIT_UNTIL_CLOSED ""
!insertmacro WAIT_UNTIL_CLOSED "un."

Function .onInit
    SetRegView 64
    SetShellVarContext all
    ; A newer version installed: replacing it with this older one is asked (a silent setup
    ; does not replace it).
    ReadRegStr $R0 HKLM "${KEY}" "DisplayVersion"
    ${If} $R0 != ""
        ${VersionCompare} "${VERSION}" "$R0" $R1
        ${If} $R1 == 2
            MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
                "新しいバージョンの Tolvek ($R0) がインストールされています。$\r$\n古いバージョン ${VERSION} に置き換えますか?" \
                /SD IDNO IDYES replace
            SetErrorLevel 2
            Quit
          replace:
        ${EndIf}
    ${EndIf}
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
    Push $INSTDIR
    Call un.WaitUntilClosed
FunctionEnd

; Removes the installed version, wherever it is, with its own uninstaller (which leaves the
; users' data in %APPDATA%), run in place so that the setup waits for it.
Function RemoveInstalledVersion
    ReadRegStr $R0 HKLM "${KEY}" "InstallLocation"
    ${If} $R0 == ""
    ${OrIfNot} ${FileExists} "$R0\uninstall.exe"
        Return
    ${EndIf}
    Push $R0
    Call WaitUntilClosed
    ClearErrors
    ExecWait '"$R0\uninstall.exe" /S _?=$R0' $R1
    ${If} ${Errors}
    ${OrIf} $R1 != 0
        MessageBox MB_ICONSTOP "インストールされている Tolvek を削除できませんでした ($R0)。" /SD IDOK
        SetErrorLevel 2
        Quit
    ${EndIf}
    ; Run in place, the uninstaller cannot remove itself.
    Delete "$R0\uninstall.exe"
    RMDir "$R0"
FunctionEnd

Section "Tolvek"
    Push $INSTDIR
    Call WaitUntilClosed
    Call RemoveInstalledVersion
    SetOutPath "$INSTDIR"
    File /r "${SOURCE}\*.*"
    File "${MARKER}"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortcut "$SMPROGRAMS\Tolvek.lnk" "$INSTDIR\tolvek.exe" "" "$INSTDIR\tolvek.exe" 0 \
        SW_SHOWNORMAL "" "野球選手の能力の伸びを計算します"

    WriteRegStr HKLM "${KEY}" "DisplayName" "Tolvek"
    WriteRegStr HKLM "${KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${KEY}" "DisplayIcon" '"$INSTDIR\tolvek.exe",0'
    WriteRegStr HKLM "${KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    IntFmt $0 "0x%08X" $0
    WriteRegDWORD HKLM "${KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
    ; The program's own files only: the user's roster, template and settings stay in
    ; %APPDATA%\Tolvek. RMDir without /r leaves the folder if anything else was put there.
    ClearErrors
    !include "${FILELIST}"
    Delete "$INSTDIR\installed-by-setup.txt"
    ; A file that could not be removed (held open by another program) keeps the uninstaller,
    ; the Start-menu entry and the Apps & features entry, so that it can be run again.
    ${If} ${Errors}
        MessageBox MB_ICONSTOP "使用中のファイルがあるため、Tolvek を完全には削除できませんでした ($INSTDIR)。$\r$\nTolvek を閉じてから、もう一度アンインストールしてください。" /SD IDOK
        SetErrorLevel 2
        Quit
    ${EndIf}
    !include "${FOLDERLIST}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Tolvek.lnk"
    DeleteRegKey HKLM "${KEY}"
SectionEnd
