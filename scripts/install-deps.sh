#!/usr/bin/env bash
# Installs everything the build, the server and the tests need, from Debian 12
# packages (and playwright-core plus xlsx from npm for the browser and reader
# checks). Safe to run again: apt and npm skip what is already there.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
APT=(apt-get -o DPkg::Lock::Timeout=600)

BUILD_PACKAGES=(
  g++ clang cmake ninja-build pkg-config ccache
  libcpp-httplib-dev libsoci-dev libboost-dev libmariadb-dev libsqlite3-dev
  libsodium-dev libicu-dev nettle-dev nlohmann-json3-dev libfmt-dev libspdlog-dev libcli11-dev
  libtomlplusplus-dev libgtest-dev libgmock-dev libbenchmark-dev libmimalloc-dev
)
TEST_PACKAGES=(
  mariadb-server chromium python3-xlrd python3-olefile nodejs npm wrk
  # encrypted and Excel 5.0/95 fixtures made by other writers
  default-jdk-headless libapache-poi-java gnumeric
  libreoffice-calc-nogui fonts-wqy-microhei poppler-utils
  systemd nginx openssl util-linux galera-4 rsync curl
  # the metrics check scrapes the server with a real Prometheus
  prometheus
  # the package check: cpack's dependency list (dpkg-shlibdeps, file) and lintian
  dpkg-dev file lintian
  # clang's libFuzzer and sanitizer runtimes, for the fuzz smoke run: only a
  # recommendation of clang, which --no-install-recommends leaves out
  libclang-rt-14-dev
)

need=()
for p in "${BUILD_PACKAGES[@]}" ${WITH_TEST_DEPS:+"${TEST_PACKAGES[@]}"}; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
# nodejs/npm may come from outside Debian's package list on some images.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=(); for p in "${need[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
  need=("${filtered[@]}")
fi
if ((${#need[@]})); then
  "${APT[@]}" update -qq
  "${APT[@]}" install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

if [[ -n "${WITH_TEST_DEPS:-}" ]]; then
  NODE_DIR="$(cd "$(dirname "$0")/.." && pwd)/tests/node"
  if [[ ! -d "$NODE_DIR/node_modules/playwright-core" || ! -d "$NODE_DIR/node_modules/xlsx" ]]; then
    (cd "$NODE_DIR" && npm install --no-audit --no-fund --silent)
  fi
fi
