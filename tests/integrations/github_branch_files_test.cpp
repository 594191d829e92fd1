/*
 * Checks the clients that keep product images and avatars as files on branches of a GitHub
 * repository, and the base64 code they rely on. The clients start a fake gh that answers by rules
 * and records each call. A test adds its rules first and then calls the client, because adding a
 * rule resets the counters. Rules limited by `times` are spent in the order they were added, so
 * equal calls in a row walk through a list of answers.
 */
#include <gmock/gmock.h>

#include "integrations/github/base64.h"
#include "integrations/github/branch_files.h"
#include "tests/integrations/github_test_support.h"

namespace mw::github {
namespace {

using Args = std::vector<std::string>;
using testing::HasSubstr;
using testing::StartsWith;

// The branch travels as the ref parameter, so a read does not depend on the repository's default
// branch.
const std::string kImageRead = "repos/Harbrook/lumet-dispatch/contents/images/k.jpg?ref=product-images";
const std::string kAvatarRead = "repos/Harbrook/lumet-dispatch/contents/avatars/42.png?ref=recipient-avatars";

struct BranchFilesTest : GhFixture {
  ProductImagesBranchClient images{"gh"};
  AvatarBranchClient avatars{"gh"};
};

TEST_F(BranchFilesTest, ShaReadTellsMissingFilesFromFailures) {
  // Three outcomes are kept apart: a sha, an empty optional when no sha can be had, and an error
  // text when the call itself failed.
  struct Case {
    test::GhRule rule;
    std::expected<std::optional<std::string>, std::string> want;
  };
  // A missing file is recognised by HTTP 404 on the error output or by status 404 in the JSON
  // answer. The message "Not Found" without a status is not enough, so the last case stays an
  // error and keeps gh's text with its line break. A sha that is not a text reads as no sha.
  const std::vector<Case> cases = {
      {{.stdout_text = R"({"sha": "abc", "content": ""})"}, std::optional<std::string>("abc")},
      {{.stdout_text = R"({"sha": 5})"}, std::optional<std::string>()},
      {{.stderr_text = "gh: Not Found (HTTP 404)", .exit_code = 1}, std::optional<std::string>()},
      {{.stdout_text = R"({"message":"Not Found","status":"404"})", .stderr_text = "gh: failed", .exit_code = 1},
       std::optional<std::string>()},
      {{.stdout_text = R"({"message": "Not Found"})", .stderr_text = "boom\n", .exit_code = 1},
       std::unexpected(std::string("gh api error: boom\n"))},
  };
  // Copied, because the prefix and the single use are filled in here while the cases themselves
  // stay const for the comparison below.
  for (auto c : cases) {
    c.rule.args_prefix = {"api", kImageRead};
    c.rule.times = 1;
    gh.on(c.rule);
  }
  gh.ok({"api", kImageRead}, "not json");  // adding a rule resets the fake's counters, so it goes in first
  for (const auto& c : cases) EXPECT_EQ(images.get_image_sha("k"), c.want);
  for (const auto& call : gh.calls()) EXPECT_EQ(call.args, (Args{"api", kImageRead}));
  // The five single-use rules are spent by now, so this sixth call gets the text that is not JSON.
  auto bad = images.get_image_sha("k");
  ASSERT_FALSE(bad);
  EXPECT_THAT(bad.error(), StartsWith("Failed to parse contents response: "));
}

TEST_F(BranchFilesTest, KeysAreOneEncodedComponentOrRefused) {
  // A slash, backslash or colon, an empty key and the dot names are refused, as they could point
  // at another path than one file in the folder.
  for (const std::string key : {"a/b", "a\\b", "c:d", "", ".", ".."}) {
    EXPECT_FALSE(images.get_image_sha(key)) << key;
    EXPECT_FALSE(avatars.upload_avatar(key, "x", std::nullopt)) << key;
    EXPECT_FALSE(avatars.download_avatar(key)) << key;
  }
  // Refusal comes before gh is started, for reads, uploads and downloads alike.
  EXPECT_TRUE(gh.calls().empty());

  gh.ok({"api"}, R"({"sha": "s"})");
  // A bare question mark or hash would end the path early. The accented letter is encoded byte by
  // byte from its UTF-8 form, C3 A9.
  ASSERT_TRUE(images.get_image_sha("a b?\u00e9#"));
  EXPECT_EQ(gh.calls()[0].args[1],
            "repos/Harbrook/lumet-dispatch/contents/images/a%20b%3F%C3%A9%23.jpg?ref=product-images");
  EXPECT_EQ(ProductImagesBranchClient::raw_image_url("6f1c-9a"),
            "https://raw.githubusercontent.com/Harbrook/lumet-dispatch/product-images/images/6f1c-9a.jpg");
  EXPECT_EQ(ProductImagesBranchClient::raw_image_url("a b"),
            "https://raw.githubusercontent.com/Harbrook/lumet-dispatch/product-images/images/a%20b.jpg");
  // Building a raw URL is plain text work: the count still stands at the one sha read.
  EXPECT_EQ(gh.calls().size(), 1u);
}

TEST_F(BranchFilesTest, UploadSendsSortedBodyOnStandardInput) {
  // Answers in call order: two uploads succeed, the third meets a conflict, and the fourth gets an
  // answer without a sha.
  gh.on({.args_prefix = {"api", "--method", "PUT"}, .stdout_text = R"({"content": {"sha": "new1"}})", .times = 2});
  gh.on({.args_prefix = {"api", "--method", "PUT"}, .stderr_text = "HTTP 409: conflict", .exit_code = 1, .times = 1});
  gh.ok({"api", "--method", "PUT"}, R"({"content": null})");

  // The length is given because the bytes hold a NUL, at which the string would otherwise end.
  const std::string bytes("\x89PNG\0\xff", 6);
  EXPECT_EQ(images.upload_image("k", bytes, std::nullopt), "new1");
  EXPECT_EQ(avatars.upload_avatar("42", "hi", "old9"), "new1");
  EXPECT_EQ(images.upload_image("k", "x", std::nullopt),
            std::unexpected(std::string("Failed to upload product image: HTTP 409: conflict")));
  // gh succeeded here, but without the new sha the upload is reported as failed, since the caller
  // would have nothing to pass for the next update.
  EXPECT_EQ(avatars.upload_avatar("42", "x", std::nullopt),
            std::unexpected(std::string("Missing '/content/sha' in upload response")));

  const auto calls = gh.calls();
  ASSERT_EQ(calls.size(), 4u);
  // The last argument is taken from the call itself. What was handed over is checked through
  // handed_input below.
  EXPECT_EQ(calls[0].args, (Args{"api", "--method", "PUT", "repos/Harbrook/lumet-dispatch/contents/images/k.jpg",
                                 "--input", calls[0].args.back()}));
  // Six bytes make eight base64 characters without padding. With no earlier sha the member is left
  // out, which asks GitHub to create the file.
  EXPECT_EQ(handed_input(calls[0]),
            R"({"branch":"product-images","content":"iVBORwD/","message":"chore(product-images): update k"})");
  EXPECT_EQ(calls[1].args[3], "repos/Harbrook/lumet-dispatch/contents/avatars/42.png");
  // The old sha is sent along, which GitHub needs to replace an existing file. Two bytes of
  // content give one padding sign.
  EXPECT_EQ(handed_input(calls[1]),
            R"({"branch":"recipient-avatars","content":"aGk=","message":"chore(avatars): update 42","sha":"old9"})");
}

TEST_F(BranchFilesTest, EnsureBranchLeavesAnExistingBranchAlone) {
  gh.ok({"api", "repos/Harbrook/lumet-dispatch/git/ref/heads/product-images"},
        R"({"ref": "refs/heads/product-images"})");
  ASSERT_TRUE(images.ensure_branch());
  const auto calls = gh.calls();
  // The check alone is enough: no commit or ref is made when the branch is there.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, (Args{"api", "repos/Harbrook/lumet-dispatch/git/ref/heads/product-images"}));
}

TEST_F(BranchFilesTest, EnsureBranchCreatesAMissingBranchOnAnOrphanCommit) {
  // The 404 leads to two further calls: a commit is made first, then a ref that points at it.
  gh.fail({"api", "repos/Harbrook/lumet-dispatch/git/ref/heads/recipient-avatars"}, "HTTP 404: Not Found");
  gh.ok({"api", "--method", "POST", "repos/Harbrook/lumet-dispatch/git/commits"}, R"({"sha": "c0ffee"})");
  gh.ok({"api", "--method", "POST", "repos/Harbrook/lumet-dispatch/git/refs"}, R"({"ref": "x"})");

  ASSERT_TRUE(avatars.ensure_branch());
  const auto calls = gh.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].args, (Args{"api", "--method", "POST", "repos/Harbrook/lumet-dispatch/git/commits", "--input",
                                 calls[1].args.back()}));
  // The empty parents list is what makes the commit an orphan, with no history shared with other
  // branches. The text is compared exactly, so the order of members counts.
  EXPECT_EQ(handed_input(calls[1]), R"({"message":"chore: initialize recipient-avatars orphan branch",)"
                                    R"("tree":"4b825dc642cb6eb9a060e54bf8d69288fbee4904","parents":[]})");
  // The sha from the commit's answer is carried into the ref.
  EXPECT_EQ(calls[2].args, (Args{"api", "--method", "POST", "repos/Harbrook/lumet-dispatch/git/refs", "-f",
                                 "ref=refs/heads/recipient-avatars", "-f", "sha=c0ffee"}));
}

TEST_F(BranchFilesTest, EnsureBranchToleratesARaceAndReportsOtherRefusals) {
  struct Case {
    test::GhRule refs;
    std::expected<void, std::string> want;
  };
  // Another caller may create the branch between the check and the ref call, so an answer saying
  // that it exists counts as success. HTTP 422 on the error output is accepted with exit code 1
  // but not with 2. Other refusals come back with gh's error text after the branch name.
  const std::vector<Case> cases = {
      {{.stdout_text = R"({"message":"Reference already exists"})", .exit_code = 1}, {}},
      {{.stderr_text = "HTTP 422: Unprocessable", .exit_code = 1}, {}},
      {{.stdout_text = R"({"status":"422"})", .exit_code = 3}, {}},
      {{.stderr_text = "HTTP 422: Unprocessable", .exit_code = 2},
       std::unexpected(std::string("Failed to create product-images branch ref: HTTP 422: Unprocessable"))},
      {{.stdout_text = R"({"status": "422"})", .stderr_text = "no", .exit_code = 1},
       std::unexpected(std::string("Failed to create product-images branch ref: no"))},
  };
  // The check fails with 500 rather than 404, and the creation is still tried.
  gh.fail({"api", "repos/Harbrook/lumet-dispatch/git/ref/heads/product-images"}, "HTTP 500");
  gh.ok({"api", "--method", "POST", "repos/Harbrook/lumet-dispatch/git/commits"}, R"({"sha": "c0ffee"})");
  for (auto c : cases) {
    c.refs.args_prefix = {"api", "--method", "POST", "repos/Harbrook/lumet-dispatch/git/refs"};
    c.refs.times = 1;
    gh.on(c.refs);
  }
  // Each round runs the check, the commit and the ref call, and spends one of the single-use ref
  // rules.
  for (const auto& c : cases) EXPECT_EQ(images.ensure_branch(), c.want);
  handed_input(gh.calls()[1]);
}

TEST_F(BranchFilesTest, EnsureBranchStopsWhenTheCommitFails) {
  gh.fail({"api", "repos/Harbrook/lumet-dispatch/git/ref/heads/product-images"}, "HTTP 404");
  gh.on({.args_prefix = {"api", "--method", "POST", "repos/Harbrook/lumet-dispatch/git/commits"},
         .stderr_text = "denied",
         .exit_code = 1,
         .times = 1});
  // Answers the second round, once the denied rule is spent: the call succeeds but its answer has
  // no sha.
  gh.ok({"api", "--method", "POST", "repos/Harbrook/lumet-dispatch/git/commits"}, R"({"tree": "t"})");
  EXPECT_EQ(images.ensure_branch(), std::unexpected(std::string("Failed to create orphan commit: denied")));
  EXPECT_EQ(images.ensure_branch(), std::unexpected(std::string("Missing 'sha' in commit response")));
  // Two rounds of check and commit. A ref call would have made it more, so nothing is pointed at a
  // commit that was not made.
  EXPECT_EQ(gh.calls().size(), 4u);
}

TEST_F(BranchFilesTest, DownloadDecodesWrappedContent) {
  // The escapes become real line breaks when the JSON is parsed, as GitHub wraps its base64. They
  // must be dropped before decoding.
  const std::string wrapped = R"({"sha": "s1", "content": "iVBO\nRwD/\n"})";
  gh.on({.args_prefix = {"api", kAvatarRead}, .stdout_text = wrapped, .times = 1});
  gh.on(
      {.args_prefix = {"api", kAvatarRead}, .stdout_text = R"({"sha": "s1", "content": "iVBO\r\nRwD/"})", .times = 1});
  gh.on({.args_prefix = {"api", kAvatarRead}, .stdout_text = R"({"sha": "s1"})", .times = 1});
  gh.on({.args_prefix = {"api", kAvatarRead}, .stdout_text = R"({"content": "aGk="})", .times = 1});
  gh.fail({"api", kAvatarRead}, "HTTP 404");

  auto got = avatars.download_avatar("42");
  ASSERT_TRUE(got) << got.error();
  ASSERT_TRUE(*got);
  EXPECT_EQ((*got)->bytes, std::string("\x89PNG\0\xff", 6));
  EXPECT_EQ((*got)->sha, "s1");
  // Only line feeds are dropped. The carriage return stays in the text and the decoder refuses it.
  auto cr = avatars.download_avatar("42");
  ASSERT_FALSE(cr);
  EXPECT_THAT(cr.error(), StartsWith("Failed to decode base64 avatar content: "));
  EXPECT_EQ(avatars.download_avatar("42").error(), "Missing 'content' field in contents response");
  EXPECT_EQ(avatars.download_avatar("42").error(), "Missing 'sha' field in contents response");
  auto missing = avatars.download_avatar("42");
  // A missing avatar is no error: the outer value is there and the optional inside it is empty.
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
  EXPECT_EQ(gh.calls()[0].args, (Args{"api", kAvatarRead}));
}

TEST(Base64, RoundTripsAndRejectsMalformedText) {
  // Lengths zero to four cover each padding case, and the last text has a NUL and bytes above 127.
  for (const std::string& bytes : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                                   std::string("foob"), std::string("\0\xff\x10\x80", 4)}) {
    const std::string text = base64_encode(bytes);
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(base64_decode(text), bytes) << text;
  }
  EXPECT_EQ(base64_encode("foobar"), "Zm9vYmFy");
  EXPECT_EQ(base64_encode("fo"), "Zm8=");
  // In turn: a length that is no multiple of four, padding inside a group, data after padding, a
  // line break, a blank, leading padding and surplus padding. The decoder is strict, so line
  // breaks must be gone before a text reaches it.
  for (const std::string bad : {"Zm8", "Zm=8", "Zm8=Zm8=", "Z\nm8=", "Zm8 ", "=Zm8", "Zm9v="}) {
    EXPECT_FALSE(base64_decode(bad)) << bad;
  }
}

}  // namespace
}  // namespace mw::github
