# SPDX-License-Identifier: MIT
# Writes the text file IN as OUT with CR LF line ends, for the Windows ZIP:
#   cmake -DIN=FILE -DOUT=FILE -P crlf.cmake
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
