; The per-user installer of Quarvelin. A template: CMake fills in the @names@
; (installer/CMakeLists.txt), and installer/BuildInstaller.cmake has makensis
; build it with STAGE (the folder of the files to ship), OUTFILE, CMAKE_PROGRAM and
; SIGN_SCRIPT (cmake/CodeSign.cmake) and, for another version than the configured one, VERSION.
;
; Per user on purpose: the web view keeps its data folder beside the executable,
; so the program must live in a folder its player can write. The user's own
; programs folder is one, needs no administrator, and keeps the game apart from
; other accounts.
;
; Exit codes: 0 done, 1 cancelled by the player, 2 stopped by an error,
; 3 the game was running and was not closed (in silent mode: at once).

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestSupportedOS all
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!ifndef VERSION
  !define VERSION "@QUARVELIN_VERSION@"
!endif
!ifndef STAGE
  !error "STAGE (the folder of the files to install) is not defined"
!endif
!ifndef OUTFILE
  !error "OUTFILE is not defined"
!endif

!define PRODUCT "@QUARVELIN_PRODUCT_NAME@"
!define COMPANY "@QUARVELIN_COMPANY_NAME@"
!define SHELL_EXE "Quarvelin.exe"
!define DOCTOR_EXE "quarvelin-doctor.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\@QUARVELIN_PRODUCT_NAME@"
; The shell's main window class (config/app_constants.h): how a running game is found.
!define SHELL_WINDOW_CLASS "@QUARVELIN_MAIN_WINDOW_CLASS@"
; The web view's own data folder: with no user-data folder given it is made
; beside the executable, named after it.
!define WEBVIEW_DATA_FOLDER "@QUARVELIN_WEBVIEW_DATA_FOLDER@"
!define EXIT_GAME_RUNNING 3

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
BrandingText "${COMPANY}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=0 "LegalCopyright" "@QUARVELIN_COPYRIGHT@"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} installer"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"

!ifdef SIGN_SCRIPT
  ; The uninstaller is written into the installer: sign it on the way in.
  !uninstfinalize '"${CMAKE_PROGRAM}" -DLABEL=${UNINSTALLER} -P "${SIGN_SCRIPT}" "%1"' = 0
!endif

Var FinishText

!define MUI_ICON "@QUARVELIN_INSTALLER_ICON@"
!define MUI_UNICON "@QUARVELIN_INSTALLER_ICON@"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_TEXT "$FinishText"
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_RUN "$INSTDIR\${SHELL_EXE}"
!define MUI_FINISHPAGE_NOREBOOTSUPPORT

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the fallback; otherwise the system's UI language picks.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Polish"

LangString DesktopShortcutName ${LANG_ENGLISH} "Desktop shortcut"
LangString DesktopShortcutName ${LANG_POLISH} "Skrót na pulpicie"
LangString GameRunning ${LANG_ENGLISH} "${PRODUCT} is running. Close the game, then choose Retry to go on, or Cancel to stop without changing anything."
LangString GameRunning ${LANG_POLISH} "${PRODUCT} jest uruchomiony. Zamknij grę, a potem wybierz „Ponów próbę”, aby kontynuować, albo „Anuluj”, aby przerwać bez żadnych zmian."
LangString RuntimeFound ${LANG_ENGLISH} "${PRODUCT} is installed and ready to play."
LangString RuntimeFound ${LANG_POLISH} "${PRODUCT} jest zainstalowany i gotowy do gry."
LangString RuntimeMissing ${LANG_ENGLISH} "${PRODUCT} is installed, but it cannot start yet: it needs the Microsoft Edge WebView2 Runtime, a free part of Windows that this computer does not have.$\r$\n$\r$\nDownload it from Microsoft at @QUARVELIN_RUNTIME_DOWNLOAD_URL@ , run the file you get, then start ${PRODUCT}."
LangString RuntimeMissing ${LANG_POLISH} "${PRODUCT} jest zainstalowany, ale nie może jeszcze działać: potrzebuje środowiska Microsoft Edge WebView2 Runtime, bezpłatnego składnika systemu Windows, którego brakuje na tym komputerze.$\r$\n$\r$\nPobierz je od firmy Microsoft ze strony @QUARVELIN_RUNTIME_DOWNLOAD_URL@ , uruchom pobrany plik, a potem uruchom ${PRODUCT}."

; Asks the player to close a running game; in silent mode, or when the player
; gives up, stops with EXIT_GAME_RUNNING before a single file is touched. A
; game is running when its window exists or its executable cannot be opened
; for writing (Windows locks a running program's file).
!macro GAME_NOT_RUNNING_CHECK un
  Function ${un}EnsureGameNotRunning
    Push $0
    retry:
      FindWindow $0 "${SHELL_WINDOW_CLASS}"
      ${If} $0 == 0
      ${AndIf} ${FileExists} "$INSTDIR\${SHELL_EXE}"
        ClearErrors
        FileOpen $0 "$INSTDIR\${SHELL_EXE}" a
        ${If} ${Errors}
          StrCpy $0 1
        ${Else}
          FileClose $0
          StrCpy $0 0
        ${EndIf}
      ${EndIf}
      ${If} $0 != 0
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(GameRunning)" /SD IDCANCEL IDRETRY retry
        SetErrorLevel ${EXIT_GAME_RUNNING}
        Quit
      ${EndIf}
    Pop $0
  FunctionEnd
!macroend
!insertmacro GAME_NOT_RUNNING_CHECK ""
!insertmacro GAME_NOT_RUNNING_CHECK "un."

Section "-${PRODUCT}" SectionProgram
  SetShellVarContext current
  Call EnsureGameNotRunning
  SetOutPath "$INSTDIR"
  ; The same files over an older version: an upgrade in place.
@QUARVELIN_INSTALLER_FILE_COMMANDS@
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${SHELL_EXE}" "" "$INSTDIR\${SHELL_EXE}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\${SHELL_EXE}$\",0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\${UNINSTALLER}$\""
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\${UNINSTALLER}$\" /S"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  ; Whether the game can start here: the doctor resolves the web view runtime
  ; exactly as the shell does, and says so in its exit code.
  nsExec::Exec '"$INSTDIR\${DOCTOR_EXE}" runtime'
  Pop $0
  ${If} $0 == 0
    StrCpy $FinishText "$(RuntimeFound)"
  ${Else}
    StrCpy $FinishText "$(RuntimeMissing)"
  ${EndIf}
  DetailPrint "$FinishText"
SectionEnd

Section /o "$(DesktopShortcutName)" SectionDesktopShortcut
  SetShellVarContext current
  CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\${SHELL_EXE}" "" "$INSTDIR\${SHELL_EXE}" 0
SectionEnd

Function .onInit
  ; /DESKTOPSHORTCUT asks for the desktop shortcut in silent mode too.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/DESKTOPSHORTCUT" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SectionDesktopShortcut} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  Call un.EnsureGameNotRunning
@QUARVELIN_UNINSTALLER_DELETE_COMMANDS@
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir /r "$INSTDIR\${WEBVIEW_DATA_FOLDER}"
  ; Not /r: a file the player put here keeps the folder.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$DESKTOP\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
