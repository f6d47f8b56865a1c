# How test.sh counts a stage (sourced, not run): what ctest and fuzz.sh
# printed, read into "PASSED FAILED SKIPPED". tests/verdict_test.sh holds
# these to ctest's own results.

# Counts ctest's line per test in its output: Passed; Skipped or disabled;
# and anything else (failed, timed out, crashed, executable not found) a
# failure. ctest's JUnit file is no use for this: it files a test whose
# program is missing under "skipped", where ctest itself counts it failed.
# Only the first line for each test number counts, so a failed test's output
# (printed after its result) cannot add results of its own.
ctest_counts() {
  awk '
    /^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: [^ ]+ \.+ *(\*\*\*)?[A-Z].* +[0-9.]+ sec$/ {
      number = $3
      if (number in seen) next
      seen[number] = 1
      if ($0 ~ /   Passed  /) p++
      else if ($0 ~ /\*\*\*Skipped|\*\*\*Not Run \(Disabled\)/) s++
      else f++
    }
    END { print p + 0, f + 0, s + 0 }' "$1"
}

# The skipped tests in ctest's JUnit file, one "NAME: REASON" line each. The
# reason is the last line the test printed that is not Google Test's own
# framing.
skip_reasons() {
  [[ -f $1 ]] || return 0
  awk '
    /<testcase / { name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
                   skipped = / status="disabled"/; inout = 0; reason = skipped ? "disabled" : "" }
    /<skipped message=/ && !/Unable to find executable/ { skipped = 1 }
    /<system-out>/ { inout = 1; sub(/.*<system-out>/, "") }
    inout {
      line = $0; done = sub(/<\/system-out>.*/, "", line)
      if (line !~ /^(\[|Running main|Note: Google Test|Disabled$|$)/ && line !~ /: Skipped$/) reason = line
      if (done) inout = 0
    }
    /<\/testcase>/ && skipped {
      gsub(/&lt;/, "<", reason); gsub(/&gt;/, ">", reason); gsub(/&quot;/, "\"", reason); gsub(/&amp;/, "\\&", reason)
      print name ": " (reason == "" ? "(no reason printed)" : reason)
    }' "$1"
}

# Counts the table fuzz.sh ends on: a line per target, "ok" or "FAILED".
fuzz_counts() {
  awk '
    / executions / && $2 == "ok" { p++ }
    / executions / && $2 == "FAILED" { f++ }
    END { print p + 0, f + 0, 0 }' "$1"
}
