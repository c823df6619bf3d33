# Fills the README template: the version, and the command's help with Windows line ends.
file(READ ${HELP} QV_CLI_HELP)
string(REPLACE "\r\n" "\n" QV_CLI_HELP "${QV_CLI_HELP}")
set(QV_VERSION ${VERSION})
configure_file(${TEMPLATE} ${OUTPUT} @ONLY NEWLINE_STYLE CRLF)
