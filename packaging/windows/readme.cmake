# Fills the README template with the version and the command's help, in Windows line ends.
file(READ ${TEMPLATE} text)
file(READ ${HELP} QV_CLI_HELP)
set(QV_VERSION ${VERSION})
string(CONFIGURE "${text}" text @ONLY)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
