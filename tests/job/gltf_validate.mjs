// Validates .glb files with the Khronos glTF validator (npm gltf-validator)
// and prints one line per file: "NAME errors=E warnings=W" and then each
// issue's code and message.
//
//   node gltf_validate.mjs VALIDATOR_INDEX_JS FILE...
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

const [validatorPath, ...files] = process.argv.slice(2);
const validator = createRequire(import.meta.url)(validatorPath);
for (const file of files) {
  const report = await validator.validateBytes(new Uint8Array(readFileSync(file)));
  const { numErrors, numWarnings, messages } = report.issues;
  console.log(`${file} errors=${numErrors} warnings=${numWarnings}`);
  for (const m of messages) console.log(`  ${m.code} ${m.pointer ?? ""}: ${m.message}`);
}
