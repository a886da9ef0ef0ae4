"""Validates every line of a JSON Lines file against a JSON Schema (draft
2020-12): python3 validate.py SCHEMA LINES. Exit status 0 when every line
is valid, 1 with the first errors when not, 3 when the validator is missing."""
import json
import sys

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is not installed")
    sys.exit(3)

with open(sys.argv[1], encoding="utf-8") as f:
    schema = json.load(f)
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
lines = bad = 0
with open(sys.argv[2], encoding="utf-8") as f:
    for line in f:
        lines += 1
        errors = list(validator.iter_errors(json.loads(line)))
        if errors:
            bad += 1
            if bad <= 10:
                print("line %d: %s at %s" % (lines, errors[0].message[:300], list(errors[0].absolute_path)))
print("%d lines, %d invalid" % (lines, bad))
sys.exit(1 if bad or lines == 0 else 0)
