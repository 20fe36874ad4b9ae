#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts or stops the one Wine server that the whole Windows test run shares,
# and makes the Wine prefix with it. Without it, each Windows program starts
# a server or joins one that is ending (a server ends a few seconds after its
# last program), and under load a program now and then meets a server that
# is going away: it ends with status 1 and no output ("wine client error ...
# recvmsg: Connection reset by peer"). A persistent server lives until it is
# stopped.
#
#   wine_server.sh start WINESERVER PREFIX WINE_COMMAND...
#   wine_server.sh stop WINESERVER PREFIX
set -uo pipefail
action=$1
wineserver=$2
export WINEPREFIX=$3
export WINEDEBUG=-all
shift 3

# The server and the programs Wine starts for the prefix (services.exe and
# the like) outlive this test; the descriptors it inherited must not go with
# them, or the test runner would wait for its pipes to close. Standard input
# and output go to /dev/null, the others are closed.
detach() {
	local fd
	for fd in $(ls /proc/$$/fd); do
		[ "$fd" -le 2 ] || eval "exec $fd>&-" 2>/dev/null
	done
	exec </dev/null >/dev/null
}

case "$action" in
start)
	mkdir -p "$WINEPREFIX"
	# A server left by a run that was cut short is ended first (only this
	# prefix's: each build has its own).
	"$wineserver" -k >/dev/null 2>&1 && "$wineserver" -w
	(
		detach
		"$wineserver" -p 2>/dev/null || exit 1
		# The first start of Wine makes its prefix (some seconds).
		"$@" wineboot 2>/dev/null
	)
	status=$?
	[ "$status" -eq 0 ] || {
		echo "FAIL: the Wine server or the prefix could not be made (status $status)" >&2
		exit 1
	}
	echo "persistent Wine server started and prefix made in $WINEPREFIX"
	;;
stop)
	if "$wineserver" -k >/dev/null 2>&1; then
		"$wineserver" -w
		echo "the Wine server for $WINEPREFIX has ended"
	else
		echo "no Wine server was running for $WINEPREFIX"
	fi
	;;
*)
	echo "wine_server.sh: say start or stop, not '$action'" >&2
	exit 2
	;;
esac
