; The Windows installer (cmake --build BUILD --target windows-installer, packaging/windows/
; CMakeLists.txt): the programs, README.txt, the licence and the sample parts of the zip, for the
; current user (the default, no administrator needed: %LOCALAPPDATA%\Programs\Quorvane, HKCU) or
; for all users (Program Files, HKLM), with a Start menu entry, the .scl and .quorvane file
; types opening in the editor, and an uninstaller in Add/Remove Programs that takes away what
; the installer made and nothing else (the user's settings and files stay).
;
; makensis -INPUTCHARSET UTF8 is given, from CMake:
;   QV_VERSION       the project's version (0.1), QV_VERSION4 its four numbers (0.1.0.0)
;   QV_FILES         the lists of the zip's files to install and remove (installer-files.cmake)
;   QV_ICON          the program's icon, QV_OUTFILE the installer to write
; Silent: /S, with /CurrentUser (the default) or /AllUsers; the uninstaller is registered with
; the switch of its installation.

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!define QV_NAME "Quorvane"
!define QV_PUBLISHER "The Quorvane developers"
!define QV_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane"
!define QV_CLASSES "Software\Classes"
; The file types' names in the registry (ProgIDs), and the icons inside quorvane.exe that its
; resource script gives them: the program's own for clock files, the document's for projects.
!define QV_CLOCK_PROGID "Quorvane.ClockFace"
!define QV_PROJECT_PROGID "Quorvane.Project"
!define QV_CLOCK_ICON 0
!define QV_PROJECT_ICON 1

Name "${QV_NAME} ${QV_VERSION}"
OutFile "${QV_OUTFILE}"
BrandingText "${QV_NAME} ${QV_VERSION}"

; Per user by default; "Highest" lets an administrator choose all users too, while anyone
; else installs for themselves without being asked for an administrator.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${QV_NAME}"
; A later installer and the uninstaller find the earlier installation's mode and folder.
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${QV_UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${QV_UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_MUI
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define MUI_ICON "${QV_ICON}"
!define MUI_UNICON "${QV_ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\quorvane.exe"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The installer speaks the system's language: Japanese on a Japanese Windows, else English.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

; The file types' names as Explorer shows them (the names of desktop/quorvane-mime.xml).
LangString QV_CLOCK_TYPE ${LANG_ENGLISH} "Quorvane clock face"
LangString QV_CLOCK_TYPE ${LANG_JAPANESE} "Quorvane 時計ファイル"
LangString QV_PROJECT_TYPE ${LANG_ENGLISH} "Quorvane project"
LangString QV_PROJECT_TYPE ${LANG_JAPANESE} "Quorvane プロジェクト"

VIProductVersion "${QV_VERSION4}"
VIFileVersion "${QV_VERSION4}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${QV_NAME}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${QV_VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${QV_VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${QV_NAME} ${QV_VERSION} installer"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${QV_PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "MIT License"

!include "${QV_FILES}"

; One file type: its ProgID with its name, icon and open command, and the extension pointing
; at it. The extension's default is taken only where no other program holds it; the ProgID is
; listed among the extension's "open with" programs in any case.
!macro QV_REGISTER_TYPE EXTENSION PROGID NAME ICON
  WriteRegStr SHCTX "${QV_CLASSES}\${PROGID}" "" "${NAME}"
  WriteRegStr SHCTX "${QV_CLASSES}\${PROGID}\DefaultIcon" "" '"$INSTDIR\quorvane.exe",${ICON}'
  WriteRegStr SHCTX "${QV_CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\quorvane.exe" "%1"'
  ReadRegStr $0 SHCTX "${QV_CLASSES}\${EXTENSION}" ""
  ${If} $0 == ""
    WriteRegStr SHCTX "${QV_CLASSES}\${EXTENSION}" "" "${PROGID}"
  ${EndIf}
  WriteRegStr SHCTX "${QV_CLASSES}\${EXTENSION}\OpenWithProgids" "${PROGID}" ""
!macroend

; Takes back what QV_REGISTER_TYPE wrote: the ProgID, the extension's default where it is still
; this ProgID, the "open with" entry, and the extension's keys only where they are left empty.
!macro QV_UNREGISTER_TYPE EXTENSION PROGID
  DeleteRegKey SHCTX "${QV_CLASSES}\${PROGID}"
  ReadRegStr $0 SHCTX "${QV_CLASSES}\${EXTENSION}" ""
  ${If} $0 == "${PROGID}"
    DeleteRegValue SHCTX "${QV_CLASSES}\${EXTENSION}" ""
  ${EndIf}
  DeleteRegValue SHCTX "${QV_CLASSES}\${EXTENSION}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty SHCTX "${QV_CLASSES}\${EXTENSION}\OpenWithProgids"
  DeleteRegKey /ifempty SHCTX "${QV_CLASSES}\${EXTENSION}"
!macroend

; Explorer reads the file types again (SHCNE_ASSOCCHANGED).
!macro QV_NOTIFY_TYPES
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section
  !insertmacro QV_INSTALL_FILES
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${QV_NAME}.lnk" "$INSTDIR\quorvane.exe" "" "$INSTDIR\quorvane.exe" 0

  !insertmacro QV_REGISTER_TYPE ".scl" "${QV_CLOCK_PROGID}" "$(QV_CLOCK_TYPE)" ${QV_CLOCK_ICON}
  !insertmacro QV_REGISTER_TYPE ".quorvane" "${QV_PROJECT_PROGID}" "$(QV_PROJECT_TYPE)" ${QV_PROJECT_ICON}
  !insertmacro QV_NOTIFY_TYPES

  ; Add/Remove Programs; the uninstaller is told the mode it was installed in.
  WriteRegStr SHCTX "${QV_UNINSTALL_KEY}" "DisplayName" "${QV_NAME}"
  WriteRegStr SHCTX "${QV_UNINSTALL_KEY}" "DisplayVersion" "${QV_VERSION}"
  WriteRegStr SHCTX "${QV_UNINSTALL_KEY}" "Publisher" "${QV_PUBLISHER}"
  WriteRegStr SHCTX "${QV_UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\quorvane.exe",0'
  WriteRegStr SHCTX "${QV_UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${QV_UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${QV_UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${QV_UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${QV_UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${QV_UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  !insertmacro QV_UNREGISTER_TYPE ".scl" "${QV_CLOCK_PROGID}"
  !insertmacro QV_UNREGISTER_TYPE ".quorvane" "${QV_PROJECT_PROGID}"
  !insertmacro QV_NOTIFY_TYPES
  Delete "$SMPROGRAMS\${QV_NAME}.lnk"

  ; File by file and folder by folder, so that whatever else the user put there stays.
  !insertmacro QV_REMOVE_FILES
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  DeleteRegKey SHCTX "${QV_UNINSTALL_KEY}"
SectionEnd
