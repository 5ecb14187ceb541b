# Steps of a check, each a JUnit test case (sourced by scripts/checks/*.sh). Set junit_suite and
# junit_log (the log the check's output goes to) before the first step; step output goes to
# $junit_work/NAME.log.
junit_cases=() junit_failed=0 junit_skipped=0 junit_start=$SECONDS

junit_record() {  # junit_record NAME SECONDS pass|fail|skip [MESSAGE]
  local body=""
  case $3 in
    fail) junit_failed=$((junit_failed + 1)); body="<failure message=\"$4\"/>" ;;
    skip) junit_skipped=$((junit_skipped + 1)); body="<skipped message=\"$4\"/>" ;;
  esac
  junit_cases+=("  <testcase classname=\"$junit_suite\" name=\"$1\" time=\"$2\">$body</testcase>")
}

step() {  # step NAME COMMAND...: runs it with its output in the step's log, records the result
  local name=$1 began=$SECONDS
  shift
  if "$@" > "$junit_work/$name.log" 2>&1; then
    echo "ok    $name"
    junit_record "$name" $((SECONDS - began)) pass
    return 0
  fi
  echo "FAIL  $name"
  sed 's/^/      /' "$junit_work/$name.log" | tail -n 40
  junit_record "$name" $((SECONDS - began)) fail "see $junit_log"
  return 1
}

skip_step() {  # skip_step NAME REASON
  echo "skip  $1 ($2)"
  junit_record "$1" 0 skip "$2"
}

junit_write() {  # junit_write FILE
  {
    echo '<?xml version="1.0"?>'
    echo "<testsuite name=\"$junit_suite\" tests=\"${#junit_cases[@]}\" failures=\"$junit_failed\"" \
      "skipped=\"$junit_skipped\" time=\"$((SECONDS - junit_start))\">"
    printf '%s\n' "${junit_cases[@]}"
    echo '</testsuite>'
  } > "$1"
}

junit_passed() { echo $((${#junit_cases[@]} - junit_failed - junit_skipped)); }
