#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12; quick when all is there.
set -euo pipefail
pkgs=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 cmake wine wine32:i386 wine64 xvfb xauth
      imagemagick fonts-wqy-microhei fonts-wine locales googletest python3-pefile x11-utils
      osslsigncode openssl)
sudo=""; [ "$(id -u)" = 0 ] || sudo="sudo"
missing=()
for p in "${pkgs[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# The tests run the program as on a Chinese Windows (code page 936), as on an
# English one (code page 1252) and as on a Windows set to UTF-8 (code page
# 65001, which Wine gives a locale with no ANSI code page of its own, such as
# Georgian); Wine takes the code page from the locale.
for loc in zh_CN en_US ka_GE; do
  if ! locale -a 2>/dev/null | grep -qi "^$loc.utf8\$"; then
    $sudo sed -i "s/^# *$loc.UTF-8 UTF-8/$loc.UTF-8 UTF-8/" /etc/locale.gen
    grep -q "^$loc.UTF-8 UTF-8" /etc/locale.gen || echo "$loc.UTF-8 UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen >/dev/null
  fi
done
