// html-validate's rules for the site's pages as the build makes them, in
// every language (build-web/site), which .ci/lint checks with the version
// that .ci/package-lock.json pins. A rule turned off says why beside it.
export default {
  root: true,
  extends: ['html-validate:recommended'],
};
