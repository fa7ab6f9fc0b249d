// Prettier's settings for the page's scripts, its tests and its build
// scripts, which .ci/lint checks: the C++ format's line length
// (.clang-format's ColumnLimit) and single quotes, as the scripts have them.
// The catalogues and the stylesheets are not Prettier's.
export default {
  printWidth: 100,
  singleQuote: true,
};
