#!/usr/bin/env bash
# The Debian packages as their users meet them: built by tools/package (which has lintian
# check them), unpacked into an empty root, and used from there.
#
#   deb_test.sh SOURCE_DIR WORK_PARENT
#
# In the root: the files are in their packages, the platform library private, one public
# soname; a server's install (vlmdef-tools, with and without recommends, as apt resolves it
# from a repository of these packages on an empty machine) takes no GTK; vlmadm --help
# runs; man shows every page without a warning; pkg-config gives the system's own flags;
# examples/app/vlmhello.c of the documentation builds against the -dev package with
# pkg-config, the consumer of tests/packaging/consumer with find_package(VLMDEF), and
# dpkg-shlibdeps gives it a dependency on libvlmdef1; mkdist makes the sample distribution,
# whose install and VLMINST set up a fresh prefix with a password of the administrator's
# file, and vlmadm and vlmhello then work on it.
set -euo pipefail

source_dir="$1"
work_parent="$2"

missing=()
for tool in dpkg-buildpackage:dpkg-dev dh:debhelper lintian:lintian scdoc:scdoc man:man-db \
            pkg-config:pkg-config cc:gcc cmake:cmake ninja:ninja-build make:make \
            dpkg-scanpackages:dpkg-dev apt-get:apt; do
  command -v "${tool%%:*}" >/dev/null 2>&1 || missing+=("${tool#*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: the Debian packaging tools are missing (apt-get install ${missing[*]})"
  exit 77
fi

mkdir -p "$work_parent"
work="$(mktemp -d "$work_parent/deb.XXXXXX")"
trap 'rm -rf "$work"' EXIT
packages="$work/packages"
root="$work/root"
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
libdir="$root/usr/lib/$multiarch"
failures=0

fail() {
  echo "$*"
  failures=$((failures + 1))
}

# Runs a step; on failure shows its output and stops the test.
step() {
  local name="$1"
  shift
  if ! "$@" >"$work/step.out" 2>&1; then
    cat "$work/step.out"
    echo "expected success of: $name"
    exit 1
  fi
}

# --- the packages, checked by lintian ----------------------------------------------------
step "tools/package" "$source_dir/tools/package" --out "$packages"
mkdir "$root"
for deb in "$packages"/*.deb; do
  dpkg-deb -x "$deb" "$root"
done
ls "$packages"/debug/*-dbgsym_*.deb >/dev/null 2>&1 ||
  fail "expected the debug symbols in $packages/debug, found none"
if ls "$packages"/*-dbgsym_*.deb >/dev/null 2>&1; then
  fail "expected no debug symbols beside the packages, which apt install ./build/packages/*.deb takes"
fi

# --- the files are in their packages -----------------------------------------------------
contents() { dpkg-deb -c "$packages/$1"_*.deb | awk '{ print $6 }' | sed 's|^\./|/|'; }
expect_in() {
  local package="$1" file
  shift
  for file in "$@"; do
    contents "$package" | grep -qxF -- "$file" || fail "expected $file in $package, found none"
  done
}
expect_in libvlmdef1 "/usr/lib/$multiarch/libvlmdef.so.1" "/usr/lib/$multiarch/vlmdef/libvlmplat.so.1"
public="$(contents libvlmdef1 | grep "^/usr/lib/$multiarch/[^/]*\.so" | sed 's|.*/||' | tr '\n' ' ')"
[ "$public" = "libvlmdef.so.1.0.0 libvlmdef.so.1 " ] ||
  fail "expected libvlmdef.so.1 alone in the public library directory, got $public"
expect_in libvlmdef-dev /usr/include/vlmdef.h "/usr/lib/$multiarch/libvlmdef.so" \
  "/usr/lib/$multiarch/pkgconfig/vlmdef.pc" "/usr/lib/$multiarch/cmake/VLMDEF/VLMDEFConfig.cmake" \
  /usr/share/man/man3/vlmdef.3.gz
expect_in vlmdef-tools /usr/bin/vlmadm /usr/bin/mkdist /usr/bin/vlmdcl /usr/bin/vlmprofile \
  /usr/libexec/vlmdef/install /usr/libexec/vlmdef/VLMINST /usr/share/bash-completion/completions/vlmadm \
  /usr/share/vlmdef/sample/sample.manifest /usr/share/vlmdef/sample/answers.script
expect_in vlmdef-dialog-host /usr/libexec/vlmdef/vlm-dialog-host
expect_in vlmdef-doc /usr/share/doc/vlmdef-doc/README.md /usr/share/doc/vlmdef-doc/docs/admin-guide.md \
  /usr/share/doc/vlmdef-doc/examples/app/vlmhello.c /usr/share/doc/vlmdef-doc/examples/app/CMakeLists.txt
copies="$(for deb in "$packages"/*.deb; do dpkg-deb -c "$deb"; done | grep -c '/sample\.manifest$' || true)"
[ "$copies" = 1 ] || fail "expected the sample once in the packages, found $copies copies"
# The guides' links to each other and to the example hold as installed.
for guide in "$root"/usr/share/doc/vlmdef-doc/docs/*.md "$root"/usr/share/doc/vlmdef-doc/README.md; do
  for link in $(grep -o '](\([^)#:]*\))' "$guide" | sed 's/^](//; s/)$//'); do
    [ -e "$(dirname "$guide")/$link" ] || fail "expected $link of $(basename "$guide") in the documentation, found none"
  done
done
[ ! -e "$root/usr/bin/install" ] || fail "expected no program install on the search path, found /usr/bin/install"
if contents libvlmdef1 | grep -q '\.so$'; then
  fail "expected no unversioned link in libvlmdef1, found $(contents libvlmdef1 | grep '\.so$')"
fi
depends="$(dpkg-deb -f "$packages"/vlmdef-tools_*.deb Depends)"
version="$(dpkg-deb -f "$packages"/libvlmdef1_*.deb Version)"
[[ "$depends" == *"libvlmdef1 (= $version)"* ]] ||
  fail "expected vlmdef-tools to depend on libvlmdef1 (= $version), got: $depends"
[[ "$(dpkg-deb -f "$packages"/vlmdef-tools_*.deb Recommends)" == *bash-completion* ]] ||
  fail "expected vlmdef-tools to recommend bash-completion"

# --- a server's install takes no GTK -------------------------------------------------------
# apt resolves the packages from a repository of them and Debian's lists, for a machine
# with nothing installed (an empty dpkg status), as apt install would, only simulated.
system_lists=/var/lib/apt/lists
if ! ls "$system_lists"/*_Packages* >/dev/null 2>&1; then
  fail "expected Debian's package lists in $system_lists to resolve the packages against (apt-get update)"
else
  # The repository's list goes where apt keeps the lists of file: sources, beside copies of
  # Debian's, in a lists directory of the test's own.
  lists="$work/apt/lists"
  mkdir -p "$work/repo" "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/etc"
  cp "$packages"/*.deb "$work/repo/"
  (cd "$work/repo" && dpkg-scanpackages --multiversion . >Packages 2>/dev/null)
  : >"$work/apt/status"
  apt_sim() {
    apt-get -q -s -o Debug::NoLocking=1 -o Dir::State::status="$work/apt/status" \
      -o Dir::State::Lists="$lists" -o Dir::Cache="$work/apt/cache" \
      -o Dir::Etc::SourceParts=/etc/apt/sources.list.d -o Dir::Etc::SourceList="$work/apt/etc/sources.list" \
      -o Dir::State::extended_states="$work/apt/extended_states" "$@"
  }
  cp "$system_lists"/*_Packages* "$system_lists"/*Release* "$lists/" 2>/dev/null || true
  { [ ! -f /etc/apt/sources.list ] || cat /etc/apt/sources.list
    echo "deb [trusted=yes] file:$work/repo ./"; } >"$work/apt/etc/sources.list"
  cp "$work/repo/Packages" "$lists/$(echo "$work/repo/" | sed 's|/|_|g')._Packages"
  gtk_of() { apt_sim "$@" 2>&1 | awk '$1 == "Inst" && $2 ~ /^libgtk/ { printf "%s ", $2 }'; }
  installs="$(apt_sim install vlmdef-tools 2>&1)"
  grep -q '^Inst vlmdef-tools ' <<<"$installs" ||
    fail "expected apt to resolve vlmdef-tools from the repository, got: $(tail -n 5 <<<"$installs")"
  for recommends in true false; do
    gtk="$(gtk_of -o APT::Install-Recommends=$recommends install vlmdef-tools)"
    [ -z "$gtk" ] || fail "expected apt install vlmdef-tools (recommends: $recommends) to take no GTK, got: $gtk"
  done
  [ -n "$(gtk_of install vlmdef-dialog-host)" ] ||
    fail "expected vlmdef-dialog-host to take GTK, which this check would otherwise not see"
fi

# --- the programs and their pages ---------------------------------------------------------
# Only the root: no library of the build, none of the system's search path but libc's.
if ! env -i PATH=/usr/bin:/bin "$root/usr/bin/vlmadm" --help >"$work/help.txt" 2>&1 ||
   ! grep -q '^usage: vlmadm' "$work/help.txt"; then
  fail "expected vlmadm --help from the root to print its usage, got: $(head -n 3 "$work/help.txt")"
fi
expected_pages="man1/mkdist.1.gz man1/vlmdcl.1.gz man1/vlmprofile.1.gz man3/vlmdef.3.gz man8/VLMINST.8.gz man8/install.8.gz man8/vlmadm.8.gz man8/vlmdef-install.8.gz"
pages="$(cd "$root/usr/share/man" && ls -1 man*/* | sort | tr '\n' ' ' | sed 's/ $//')"
[ "$pages" = "$(echo "$expected_pages" | tr ' ' '\n' | sort | tr '\n' ' ' | sed 's/ $//')" ] ||
  fail "expected the pages $expected_pages, got $pages"
[ "$(readlink "$root/usr/share/man/man8/install.8.gz")" = vlmdef-install.8.gz ] ||
  fail "expected install(8) to be an alias of vlmdef-install(8)"
for page in "$root"/usr/share/man/man*/*.gz; do
  [ ! -L "$page" ] || continue
  name="$(basename "$page" .gz)"
  if ! LC_ALL=C MANWIDTH=80 man --warnings -l "$page" >"$work/page.txt" 2>"$work/page.err" ||
     [ -s "$work/page.err" ]; then
    fail "expected man -l $name without warnings, got: $(cat "$work/page.err")"
  elif ! grep -A1 '^NAME' "$work/page.txt" | grep -q "^       ${name%.*} - "; then
    fail "expected $name to be named ${name%.*} in its NAME section"
  fi
done
bash "$source_dir/tests/packaging/man_help_test.sh" "$root/usr/bin/vlmadm" "$root/usr/share/man/man8/vlmadm.8.gz" >"$work/compare.txt" ||
  fail "expected the installed vlmadm(8) to agree with vlmadm --help: $(cat "$work/compare.txt")"

# --- building against the -dev package ----------------------------------------------------
# As installed, the .pc file names the system's own directories, which pkg-config leaves out
# of the flags: -lvlmdef is all. The root stands in for / through the compiler's flags.
export PKG_CONFIG_LIBDIR="$libdir/pkgconfig"
modversion="$(pkg-config --modversion vlmdef)"
[ "$modversion" = "${version%%-*}" ] || fail "expected pkg-config vlmdef at ${version%%-*}, got $modversion"
flags="$(pkg-config --cflags --libs vlmdef | sed 's/ *$//')"
[ "$flags" = "-lvlmdef" ] || fail "expected pkg-config's flags to be the system's own, -lvlmdef, got \"$flags\""
[ "$(pkg-config --variable=includedir vlmdef)" = /usr/include ] ||
  fail "expected the include directory /usr/include, got $(pkg-config --variable=includedir vlmdef)"
# shellcheck disable=SC2046  # pkg-config's flags are words
step "cc vlmhello.c with pkg-config" cc -o "$work/vlmhello" "$root/usr/share/doc/vlmdef-doc/examples/app/vlmhello.c" \
  "-I$root/usr/include" "-L$libdir" $(pkg-config --cflags --libs vlmdef)
step "cmake the consumer with find_package(VLMDEF)" cmake -S "$source_dir/tests/packaging/consumer" -B "$work/consumer" \
  -G Ninja "-DCMAKE_PREFIX_PATH=$root/usr" -DCONSUMER_USE_PKGCONFIG=OFF
step "build the consumer" cmake --build "$work/consumer"
mkdir "$work/consumer-prefix"
scrambled="$(LD_LIBRARY_PATH="$libdir" VLM_PREFIX="$work/consumer-prefix" VLM_UI=none "$work/consumer/consumer")"
[ "$scrambled" = "EHEFEDEBEPEBEDEBEHEBEDEBFPEBEDEBEHEBEDEBEPEBEDEBEHEBEDEBDPMBMDMB" ] ||
  fail "expected the consumer to print the stored form of abc, got \"$scrambled\""
# An application's package gets its dependency from the library's symbols file.
mkdir -p "$work/shlibs/debian" "$work/library"
dpkg-deb -R "$packages"/libvlmdef1_*.deb "$work/library"
printf 'Source: consumer\n\nPackage: consumer\nArchitecture: any\n' >"$work/shlibs/debian/control"
shlibdeps="$(cd "$work/shlibs" && dpkg-shlibdeps -O -S"$work/library" -l"$work/library/usr/lib/$multiarch" "$work/consumer/consumer" 2>&1)" ||
  fail "expected dpkg-shlibdeps to resolve the consumer's libraries, got: $shlibdeps"
[[ "$shlibdeps" == *"libvlmdef1 (>= 1.0.0)"* ]] ||
  fail "expected the consumer to depend on libvlmdef1 (>= 1.0.0), got: $shlibdeps"

# --- the sample distribution, installed with the unpacked tools ---------------------------
sample="$root/usr/share/vlmdef/sample"
distribution="$work/distribution"
prefix="$work/prefix"
# mkdist finds install, VLMINST and the libraries of its own installation, relative to
# itself, in libexec/vlmdef/ and the library directories below bin/'s parent.
step "mkdist the sample" "$root/usr/bin/mkdist" "$sample/sample.manifest" "$distribution"
for file in install:usr/libexec/vlmdef/install VLMINST:usr/libexec/vlmdef/VLMINST \
            libvlmplat.so.1:"usr/lib/$multiarch/vlmdef/libvlmplat.so.1"; do
  cmp -s "$distribution/${file%%:*}" "$root/${file#*:}" ||
    fail "expected mkdist to copy the root's ${file#*:} into the distribution"
done
# The sample's answers read SYSADMIN's password from sysadmin.pw beside them.
mkdir -m 700 "$work/answers"
cp "$sample/answers.script" "$work/answers/"
(umask 077; printf '%s\n' 'Packaged-Admin-1' >"$work/answers/sysadmin.pw")
mkdir -p "$prefix/dosdevices" "$prefix/drive_c"
ln -s "$distribution" "$prefix/dosdevices/a:"
log="$prefix/drive_c/WINDOWS/VLMINST.LOG"
# install and the VLMINST that it starts run in a process group of their own, which the
# test ends whatever happens.
setup_group=""
end_setup() { [ -z "$setup_group" ] || kill -KILL -- "-$setup_group" 2>/dev/null || true; }
trap 'end_setup; rm -rf "$work"' EXIT
(cd "$prefix/drive_c" &&
 exec setsid env VLM_PREFIX="$prefix" VLM_UI="script:$work/answers/answers.script" \
   "$distribution/install") &
setup_group=$!
wait "$setup_group" || fail "expected install to exit 0, got $?"
# install ends once VLMINST runs; VLMINST's last line says how the setup ended.
for _ in $(seq 1 600); do
  [ -f "$log" ] && tr -d '\r' <"$log" | grep -q '^VLMINST: \(finished\|cancelled\|ended with errors\)' && break
  sleep 0.1
done
end_setup
tr -d '\r' <"$log" 2>/dev/null | grep -q '^VLMINST: finished' ||
  fail "expected VLMINST to finish the setup, got the log: $(tr -d '\r' <"$log" 2>/dev/null)"
for file in VSREADME.TXT VSWELCOM.TXT VSAMPLE.INI VLMINST; do
  [ -f "$prefix/drive_c/WINDOWS/$file" ] || fail "expected C:\\WINDOWS\\$file after the installation, found none"
done
cp "$work/answers/sysadmin.pw" "$work/admin.pw"
(umask 077; printf '%s\n' 'Packaged-1' >"$work/user.pw")
vlmadm() { env -i PATH=/usr/bin:/bin VLM_PREFIX="$prefix" VLM_UI=none "$root/usr/bin/vlmadm" "$@"; }
vlmadm verify SYSADMIN --password-file "$work/admin.pw" >/dev/null ||
  fail "expected SYSADMIN's password from the answers to verify, got exit $?"
LD_LIBRARY_PATH="$libdir" VLM_PREFIX="$prefix" VLM_UI=none \
  "$work/vlmhello" add PACKAGED "$work/admin.pw" "$work/user.pw" >"$work/hello.txt" 2>&1 ||
  fail "expected vlmhello to add PACKAGED, got: $(cat "$work/hello.txt")"
LD_LIBRARY_PATH="$libdir" VLM_PREFIX="$prefix" VLM_UI=none \
  "$work/vlmhello" login PACKAGED "$work/user.pw" >"$work/hello.txt" 2>&1 ||
  fail "expected vlmhello to log PACKAGED in, got: $(cat "$work/hello.txt")"
users="$(vlmadm user list | awk '{ print $1 }' | sort | tr '\n' ' ')"
[ "$users" = "PACKAGED SYSADMIN " ] || fail "expected the users PACKAGED and SYSADMIN, got $users"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "the packages build, pass lintian and work unpacked: $(ls "$packages"/*.deb | wc -l) packages"
