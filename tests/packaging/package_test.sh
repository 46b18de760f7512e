#!/usr/bin/env bash
# The Debian package end to end, one step per call:
#   package_test.sh build  <build folder> <work folder>   cpack -G DEB, unpacked into <work>/root
#   package_test.sh files  <build folder> <work folder>   declared dependencies, desktop entry,
#                                                          AppStream data, icons, project page
#   package_test.sh version <build folder> <work folder>  --version and --help from the package,
#                                                          without a display
#   package_test.sh window <build folder> <work folder>   the unpacked program started offscreen
#                                                          with the test devices, its prefix read-only
set -euo pipefail
step=$1 build=$2 work=$3
root=$work/root
program=$root/usr/bin/Vexlo
fail() { echo "FAIL: $*" >&2; exit 1; }

# Nothing may reach the build folder or the machine's own settings.
unset LD_LIBRARY_PATH DISPLAY WAYLAND_DISPLAY
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/run

case $step in
build)
  rm -rf "$work"
  # The unpacked program also runs as an unprivileged user (see "window"), who must reach it.
  mkdir -p "$work/package" && chmod 755 "$work"
  (cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack"; }
  debs=("$work"/package/*.deb)
  ((${#debs[@]} == 1)) || fail "expected one package, found: ${debs[*]}"
  ln -s "${debs[0]}" "$work/vexlo.deb"
  dpkg-deb -x "$work/vexlo.deb" "$root"
  ;;
files)
  deb=$work/vexlo.deb
  [[ $(dpkg-deb -f "$deb" Package) == vexlo ]] || fail "package name"
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  # From dpkg-shlibdeps: Qt and the sound libraries; listed: the packages of the carried FFmpeg
  # libraries (their deployed copies need those packages' dependencies), Qt's display plugins
  # and a Chinese font.
  for needed in libqt6widgets6 libpulse0 libasound2 libavcodec libavformat libavfilter qt6-qpa-plugins fonts-noto-cjk; do
    [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed"
  done
  [[ $depends != *vexlo* ]] || fail "the package depends on its own libraries"
  recommends=$(dpkg-deb -f "$deb" Recommends)
  for recommended in qt6-wayland qt6-translations-l10n; do
    [[ $recommends == *"$recommended"* ]] || fail "Recommends lacks $recommended"
  done

  share=$root/usr/share
  desktop-file-validate "$share/applications/org.vexlo.Vexlo.desktop" || fail "desktop entry"
  appstreamcli validate --no-net "$share/metainfo/org.vexlo.Vexlo.metainfo.xml" || fail "AppStream data"
  grep -qx 'StartupWMClass=Vexlo' "$share/applications/org.vexlo.Vexlo.desktop" || fail "StartupWMClass"
  grep -qx 'Name=Quillon' "$share/applications/org.vexlo.Vexlo.desktop" || fail "the entry is not named by the title"
  grep -q '<launchable type="desktop-id">org.vexlo.Vexlo.desktop</launchable>' \
    "$share/metainfo/org.vexlo.Vexlo.metainfo.xml" || fail "the AppStream data does not launch the entry"
  [[ -f $share/icons/hicolor/scalable/apps/org.vexlo.Vexlo.svg ]] || fail "scalable icon"
  for size in 16 24 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x${size}/apps/org.vexlo.Vexlo.png
    [[ $(file -b "$png") == "PNG image data, $size x $size,"* ]] || fail "icon $png"
  done
  for page in index.html screenshot.png org.vexlo.Vexlo.svg; do
    [[ -s $share/doc/vexlo/$page ]] || fail "project page: $page"
  done
  ;;
version)
  # Every library of ours comes from the package's private folder, found by its relative RPATH.
  ldd "$program" "$root"/usr/lib/vexlo/*.so >"$work/ldd.txt"
  ! grep -q 'not found' "$work/ldd.txt" || { cat "$work/ldd.txt"; fail "unresolved libraries"; }
  ! grep -q "$build/bin" "$work/ldd.txt" || fail "a library resolves into the build folder"
  while read -r name _ path _; do
    [[ $(realpath "$path") == "$root/usr/lib/vexlo/$name" ]] || fail "$name resolves to $path"
  done < <(grep '^\s*libvexlo_' "$work/ldd.txt")
  grep -q 'libvexlo_app.so' "$work/ldd.txt" || fail "the program does not use libvexlo_app.so"
  [[ -f $root/usr/lib/vexlo/libvexlo_engine.so ]] || fail "engine module"

  [[ $("$program" --version) == "Vexlo 2.09" ]] || fail "--version said: $("$program" --version)"
  help=$("$program" --help)
  [[ $help == *"--version"* && $help == *"--help"* ]] || fail "--help said: $help"
  # Unknown options are judged once the window library has taken its own (-platform ...).
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  if QT_QPA_PLATFORM=offscreen "$program" -platform offscreen --no-such-option 2>"$work/error.txt"; then
    fail "an unknown option was accepted"
  fi
  grep -q "no-such-option" "$work/error.txt" || fail "the unknown option is not named"
  ;;
window)
  # A copy of the unpacked package where every user can reach it (the build may lie under
  # /root), read-only for the user who runs it, as /usr is: root runs it as nobody.
  place=$(mktemp -d /tmp/vexlo-package.XXXXXX)
  chmod 755 "$place"
  pid=
  trap 'kill $pid 2>/dev/null || true; chmod -R u+w "$place"; rm -rf "$place"' EXIT
  cp -a "$root" "$place/root"
  root=$place/root program=$place/root/usr/bin/Vexlo
  export HOME=$place/home XDG_CONFIG_HOME=$place/home/.config XDG_DATA_HOME=$place/home/.local/share
  export XDG_RUNTIME_DIR=$place/run
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  as_user=()
  if ((EUID == 0)); then
    chown -R nobody:nogroup "$HOME" "$XDG_RUNTIME_DIR"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  else
    chmod -R a-w "$root/usr"
  fi
  run=(env QT_QPA_PLATFORM=offscreen VEXLO_TEST_DEVICES=1 "${as_user[@]}")

  "${run[@]}" "$program" >"$work/window.log" 2>&1 &
  pid=$!
  # The start-up connect deploys the carried FFmpeg libraries and loads the engine module from
  # the package.
  engine=$root/usr/lib/vexlo/libvexlo_engine.so
  for _ in $(seq 150); do
    grep -q "$engine" "/proc/$pid/maps" 2>/dev/null && break
    kill -0 $pid 2>/dev/null || { cat "$work/window.log"; fail "the program ended early"; }
    sleep 0.2
  done
  grep -q "$engine" "/proc/$pid/maps" || fail "the engine module was not loaded from the package"
  grep -q "$XDG_DATA_HOME/tarnsys/ffmpeg/libavcodec" "/proc/$pid/maps" || fail "FFmpeg was not loaded from the deployed copies"
  [[ -d $XDG_CONFIG_HOME/Vexlo ]] || fail "the settings folder is not the user's config folder"
  [[ -z $(find "$root/usr/bin" -newer "$work/vexlo.deb" -print -quit) ]] || fail "something was written beside the program"

  # While it runs, --version still answers and a second copy ends silently.
  [[ $("${run[@]}" "$program" --version) == "Vexlo 2.09" ]] || fail "--version while running"
  second=$("${run[@]}" "$program" 2>&1) || fail "the second copy failed"
  [[ -z $second ]] || fail "the second copy said: $second"

  sleep 3
  kill -0 $pid || { cat "$work/window.log"; fail "the program did not keep running"; }
  ;;
*) fail "unknown step $step" ;;
esac
echo "ok: $step"
