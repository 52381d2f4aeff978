#!/usr/bin/env bash
# Builds and runs every test: installs what is missing, starts a private
# MariaDB for the database tests, builds the project twice (release, and with
# AddressSanitizer + UndefinedBehaviorSanitizer) and runs ctest in both, then
# runs the threaded tests once more under ThreadSanitizer.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"

WITH_TEST_DEPS=1 bash scripts/install-deps.sh

export MARIADB_PORT="${MARIADB_PORT:-33317}"
export MARIADB_DATADIR="${MARIADB_DATADIR:-/tmp/wr-test-mariadb/data}"
trap 'bash "$ROOT/scripts/stop-mariadb.sh" >/dev/null 2>&1 || true' EXIT
eval "$(bash scripts/start-mariadb.sh)"
# The database tests run against this server; they fail (not skip) without it.
export SOCI_MYSQL_CONNSTR
export WR_TEST_MYSQL_URL="mysql://${MARIADB_USER}@${MARIADB_HOST}:${MARIADB_PORT}/${MARIADB_DATABASE}"
export WR_TEST_MYSQL_PASSWORD="${MARIADB_PASSWORD}"

JOBS="$(nproc)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$JOBS"
(cd build && ctest --output-on-failure -j"$JOBS")

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWR_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$JOBS"
# The browser and reader checks drive the release binaries above; here the
# C++ tests run again under the sanitizers.
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$JOBS" -LE "e2e|readers|deploy|cluster")

# ThreadSanitizer over the tests of code that runs on several threads: the
# transport, its edge cases and the server with its session list; the hashing pool, the login
# throttle and guard, the rate limits; the report store's fetch ahead and its
# page views racing another connection's writes; the cells' two-thread
# passes, the export's cell queue and the export itself. Only the binaries
# that hold them are built.
TSAN_TARGETS=(test_web test_app test_xls_common test_xls_model test_xls_facade test_xls_export)
TSAN_TESTS='^(TransportTest|ViewHereTest|TransportEdgeTest|ConnectionLogTest|ServerTest|ServerStartTest|HealthTest|MetricsRouteTest|ForwardedTest|SessionListTest|HashPool|PasswordHasher|LoginThrottleTest|FailureTable|RateLimiterTest|RateLimiterThreads|SignedInCapsTest|RequestFramingTest|RunAlongside|BatchWorker|CellsTest|CellStoreQueueTest|CellStoreQueueBytes|GridExcelExportTest)\.|^Backends/(ReportStoreTest|ReportPageKeptTest|LoginGuardTest|AppSessionTest)\.'
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWR_SANITIZE=thread >/dev/null
cmake --build build-tsan -j"$JOBS" --target "${TSAN_TARGETS[@]}"
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/../scripts/tsan.supp" \
  ctest --output-on-failure -j"$JOBS" -R "$TSAN_TESTS")

# The fuzz targets, built with clang, each run for a minute on its kept corpus.
bash scripts/fuzz-smoke.sh
