#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, test and run,
# skipping those that are already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  clang libclang-rt-14-dev clang-format
  libusb-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  # lupdate and lrelease: the translation files and their check
  qt6-l10n-tools
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk
  locales
  xvfb xauth
  # the install tree, the desktop files and the Debian package (icons are
  # rendered at build time; the install tests validate, lint, install the
  # package into a scratch root and look at the window under Xvfb)
  librsvg2-bin gzip binutils file dpkg-dev man-db
  desktop-file-utils appstream shared-mime-info xdg-utils libglib2.0-bin lintian
  fakeroot x11-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
