#!/usr/bin/env bash
# The whole test suite, warnings as errors. Does all set-up. In turn:
#   asan  every test on an AddressSanitizer + UndefinedBehaviorSanitizer build
#   tsan  the tests that start threads or a host process (ctest label
#         "threads") on a ThreadSanitizer build; any report fails
#   fuzz  each libFuzzer target (fuzz/) for a bounded time; a crash fails
#   clock (only when named) the unit and interop tests of a release build
#         with the clock moved to TALVOR_CLOCK (default 2030-06-01) by
#         faketime: nothing may pass only today
# TALVOR_SUITES="asan" runs only some; arguments go to the asan run's ctest.
# Each suite runs even when an earlier one failed; the exit status says
# whether all passed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
suites="${TALVOR_SUITES:-asan tsan fuzz}"
jobs="${TALVOR_JOBS:-$(nproc)}"
bash "$root/scripts/install-deps.sh"
failed=()

for suite in $suites; do
  case "$suite" in
    asan)
      dir="$(bash "$root/scripts/build.sh" asan)"
      if ! (cd "$dir" &&
            ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1" \
            UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
            ctest --output-on-failure -j "$jobs" "$@"); then
        failed+=(asan)
      fi
      ;;
    tsan)
      # Every process writes its reports into one folder, the hosts the
      # tests spawn included, so a race in a child is not lost.
      dir="$(TALVOR_TARGETS="threaded_tests" bash "$root/scripts/build.sh" tsan)"
      reports="$dir/tsan-reports"
      rm -rf "$reports" && mkdir -p "$reports"
      if ! (cd "$dir" &&
            TSAN_OPTIONS="second_deadlock_stack=1 log_path=$reports/report" \
            ctest --output-on-failure -j "$jobs" -L threads); then
        failed+=(tsan)
      fi
      if compgen -G "$reports/report*" >/dev/null; then
        cat "$reports"/report* >&2
        echo "ThreadSanitizer reports above (also in $reports)" >&2
        [[ " ${failed[*]} " == *" tsan "* ]] || failed+=(tsan)
      fi
      ;;
    fuzz)
      dir="$(bash "$root/scripts/build.sh" fuzz)"
      if ! (cd "$dir" && ctest --output-on-failure -j "$jobs" -L fuzz); then
        failed+=(fuzz)
      fi
      ;;
    clock)
      dir="$(bash "$root/scripts/build.sh" release)"
      days=$(( ($(date -u -d "${TALVOR_CLOCK:-2030-06-01}" +%s) - $(date -u +%s)) / 86400 ))
      # An offset rather than a start time, so every process a test starts
      # reads the same clock. The host's stale-file test compares the
      # kernel's file times, which faketime does not move, with the clock.
      if ! (cd "$dir" && FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f "$(printf '%+dd' "$days")" \
              ctest --output-on-failure -j "$jobs" -L 'unit|interop' -E '^HostIPCTest.StartingPrimaryRemovesStaleFiles$'); then
        failed+=(clock)
      fi
      ;;
    *)
      echo "unknown suite: $suite" >&2
      failed+=("$suite")
      ;;
  esac
done

if ((${#failed[@]})); then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
