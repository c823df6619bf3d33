# Fills the README template with the version and the command's help, in Windows line ends,
# after a UTF-8 byte order mark (Notepad and `type` in a code page 932 console then read the
# Japanese half as UTF-8).
file(READ ${TEMPLATE} text)
file(READ ${HELP} QV_CLI_HELP)
set(QV_VERSION ${VERSION})
string(CONFIGURE "${text}" text @ONLY)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 bom)
file(WRITE ${OUTPUT} "${bom}${text}")
