#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what lands there: the programs, the layout
# library, the desktop entry, the icon, the project file type, the manual pages and the package's
# documents.
#   check-install-tree.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1 source=$2 version=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$scratch/usr" >/dev/null
cd "$scratch/usr"

# Every file, and nothing else.
expected=(
  bin/zandrel bin/zandrel-cli
  share/applications/zandrel.desktop
  share/doc/zandrel/changelog.gz share/doc/zandrel/copyright
  share/icons/hicolor/scalable/apps/zandrel.svg
  share/man/man1/zandrel-cli.1.gz share/man/man1/zandrel.1.gz
  share/mime/packages/zandrel.xml
)
sizes=(16 22 24 32 48 64 128 256)
for size in "${sizes[@]}"; do expected+=("share/icons/hicolor/${size}x${size}/apps/zandrel.png"); done
for script in "$source"/layouts/*; do expected+=("share/zandrel/layouts/$(basename "$script")"); done
diff <(printf '%s\n' "${expected[@]}" | sort) <(find . -type f -printf '%P\n' | sort) ||
  fail "the install tree differs from the expected list (< expected, > installed)"

# The programs answer from where they were installed; the window program needs no display for it.
[ "$(bin/zandrel-cli --version)" = "zandrel-cli $version" ] || fail "zandrel-cli --version"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY bin/zandrel --version)" = "zandrel $version" ] || fail "zandrel --version"

# The desktop entry starts the program on the file the desktop hands it and claims the project type.
entry=share/applications/zandrel.desktop
for line in "Type=Application" "Name=Zandrel" "Exec=zandrel %f" "Icon=zandrel" "Terminal=false" \
            "MimeType=application/x-zandrel-project;"; do
  grep -qxF "$line" "$entry" || fail "$entry lacks '$line'"
done
grep -qE '^Categories=.*Electronics;' "$entry" || fail "$entry: not in the Electronics category"
grep -qE '^Comment=.+' "$entry" || fail "$entry has no comment"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi

# The project type: the glob and the first line the program writes.
mime=share/mime/packages/zandrel.xml
grep -q 'type="application/x-zandrel-project"' "$mime" || fail "$mime: no project type"
grep -q '<glob pattern="\*.bit"/>' "$mime" || fail "$mime: no *.bit glob"
if command -v update-mime-database >/dev/null; then
  cp -r share/mime "$scratch/mime"
  update-mime-database "$scratch/mime" >/dev/null 2>&1 || fail "update-mime-database rejects $mime"
  grep -q 'application/x-zandrel-project:\*\.bit' "$scratch/mime/globs2" || fail "the mime database lacks *.bit"
fi

# The icon: a picture at every size it claims, and the SVG.
for size in "${sizes[@]}"; do
  png=share/icons/hicolor/${size}x${size}/apps/zandrel.png
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is no PNG"
  # Width and height are the big-endian words at bytes 16 and 20 of the header chunk.
  read -r -a header <<<"$(od -An -tu1 -j16 -N8 "$png")"
  width=$(( (header[0] << 24) | (header[1] << 16) | (header[2] << 8) | header[3] ))
  height=$(( (header[4] << 24) | (header[5] << 16) | (header[6] << 8) | header[7] ))
  [ "$width x $height" = "$size x $size" ] || fail "$png is $width x $height, not $size x $size"
done
grep -q '<svg ' share/icons/hicolor/scalable/apps/zandrel.svg || fail "the scalable icon is no SVG"

# The manual pages: made from the programs' help, the command-line tool's with every command.
for page in zandrel zandrel-cli; do
  gzip -dc "share/man/man1/$page.1.gz" >"$scratch/$page.1"
  grep -q "^\.TH ${page^^} \"1\"" "$scratch/$page.1" || fail "$page.1 has no title line"
done
for command in export dump save-project info render; do
  grep -qxF ".SS $command" "$scratch/zandrel-cli.1" || fail "zandrel-cli.1 lacks the command $command"
done

# The changelog names this version.
gzip -dc share/doc/zandrel/changelog.gz | head -1 | grep -qF "zandrel ($version)" || fail "changelog version"
echo "install tree: ok"
