#!/usr/bin/env bash
# Checks a built kor-gmouse .deb: its file list, its metadata with lintian, desktop-file-validate
# and appstreamcli (each when installed), and that the installed korctl keeps each user's data
# in a home of its own, seeded once. Prints "N passed, N failed"; exit status 1 on a failure.
# usage: packaging/check-package.sh PACKAGE.deb
set -uo pipefail

deb=${1:?usage: check-package.sh PACKAGE.deb}
passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok:   $*"; }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }
check() { # what, command...
    local what=$1; shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

work=$(mktemp -d "${TMPDIR:-/tmp}/kor-package-XXXXXX")
cleanup() { chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

# --- the file list ---------------------------------------------------------------------------
dpkg-deb -c "$deb" | awk '{ for (i = 6; i <= NF; ++i) printf "%s%s", $i, (i < NF ? " " : "\n") }' \
    | sed 's|^\./|/|' > "$work/list"
has() { grep -qxF -- "$1" "$work/list" || grep -qF -- "$1 -> " "$work/list"; }
for path in /opt/kor-gmouse/korctl /opt/kor-gmouse/config.ini /opt/kor-gmouse/Macro_EN.dat \
            /opt/kor-gmouse/Macro_CN.dat /opt/kor-gmouse/constMacro.dat \
            /opt/kor-gmouse/per-user-data /opt/kor-gmouse/kor_gmouse.png \
            /opt/kor-gmouse/skins/main_mask.jpg /opt/kor-gmouse/skins/INI_EN/skin_main_en.ini \
            /opt/kor-gmouse/skins/INI_CN/defMacro.dat /usr/bin/korctl \
            /usr/lib/udev/rules.d/70-kor-gmouse.rules /usr/share/man/man1/korctl.1.gz \
            /usr/share/doc/kor-gmouse/copyright /usr/share/doc/kor-gmouse/changelog.gz; do
    check "contains $path" has "$path"
done
for size in 16 24 32 48 64 128 256; do
    check "contains the ${size}px icon" has "/usr/share/icons/hicolor/${size}x${size}/apps/kor-gmouse.png"
done
# The window's files come with its executables.
if has /opt/kor-gmouse/KOR_GMouse; then
    for path in /usr/bin/kor-gmouse /usr/share/applications/kor-gmouse.desktop \
                /etc/xdg/autostart/kor-gmouse.desktop /usr/lib/systemd/user/kor-gmouse.service \
                /usr/share/metainfo/io.github.kor_gmouse.KOR_GMouse.metainfo.xml \
                /usr/share/man/man1/kor-gmouse.1.gz; do
        check "contains $path" has "$path"
    done
fi
if has /opt/kor-gmouse/kor-demo; then
    check "contains /usr/bin/kor-demo" has /usr/bin/kor-demo
fi
check "the launchers lead into /opt/kor-gmouse" \
    bash -c "! grep '^/usr/bin/.' '$work/list' | grep -v ' -> /opt/kor-gmouse/'"
check "nothing set-id" bash -c "! dpkg-deb -c '$deb' | grep -q '^-..[sS]\|^-.....[sS]'"
check "depends on what its binaries need" \
    bash -c "dpkg-deb -f '$deb' Depends | grep -q 'libc6'"

# --- the metadata ----------------------------------------------------------------------------
root=$work/root
dpkg-deb -x "$deb" "$root"
if command -v lintian >/dev/null; then
    lintian --fail-on error "$deb" > "$work/lintian" 2>&1
    status=$?
    grep -v '^running with root' "$work/lintian" | sed 's/^/      /'
    check "lintian reports no errors" test "$status" = 0
fi
for entry in "$root"/usr/share/applications/*.desktop "$root"/etc/xdg/autostart/*.desktop; do
    [ -e "$entry" ] || continue
    command -v desktop-file-validate >/dev/null || break
    check "desktop-file-validate ${entry#"$root"}" desktop-file-validate "$entry"
done
for info in "$root"/usr/share/metainfo/*.xml; do
    [ -e "$info" ] || continue
    command -v appstreamcli >/dev/null || break
    check "appstreamcli validate ${info#"$root"}" appstreamcli validate --no-net "$info"
done
check "the udev rule gives the seat's user the mouse" \
    grep -q 'ATTRS{idVendor}=="18f8", ATTRS{idProduct}=="1286", TAG+="uaccess"' \
    "$root/usr/lib/udev/rules.d/70-kor-gmouse.rules"

# --- the data folder of an installed korctl ---------------------------------------------------
# The package's folder, at its own place (/opt/kor-gmouse) in a private mount namespace where
# that works, else made read-only where it was unpacked: either way korctl must keep the user's
# data in the user's home.
data_run() { # home, korctl arguments...
    local home=$1; shift
    if [ "$use_namespace" = 1 ]; then
        unshare --mount --propagation private \
            sh -c 'mount --bind "$0/opt" /opt && exec env HOME="$1" XDG_DATA_HOME= "$0/usr/bin/korctl" "$2" "$3" "$4"' \
            "$root" "$home" "$@"
    else
        env HOME="$home" XDG_DATA_HOME= "$root/opt/kor-gmouse/korctl" "$@"
    fi
}
use_namespace=0
if [ "$(id -u)" = 0 ] && unshare --mount --propagation private true 2>/dev/null; then
    use_namespace=1
else
    chmod -R a-w "$root/opt/kor-gmouse"
fi
program_before=$(ls -R "$root/opt/kor-gmouse" | md5sum)
for user in ann bob; do
    mkdir -p "$work/home/$user"
    data_run "$work/home/$user" profile show 1 > "$work/$user.out" 2>&1
    own=$work/home/$user/.local/share/kor-gmouse
    check "korctl of the package seeds $user's own data folder" \
        test -f "$own/config.ini" -a -f "$own/Macro_EN.dat" -a -f "$own/Macro_CN.dat"
    check "$user's data folder holds only the user's files" \
        test ! -e "$own/constMacro.dat" -a ! -e "$own/skins"
done
echo "; ann's own" >> "$work/home/ann/.local/share/kor-gmouse/config.ini"
data_run "$work/home/ann" profile show 1 > /dev/null 2>&1
check "a second start keeps the user's files" \
    grep -q "ann's own" "$work/home/ann/.local/share/kor-gmouse/config.ini"
check "the other user's files are their own" \
    bash -c "! grep -q \"ann's own\" '$work/home/bob/.local/share/kor-gmouse/config.ini'"
check "the program folder is left as it was" \
    test "$(ls -R "$root/opt/kor-gmouse" | md5sum)" = "$program_before"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
